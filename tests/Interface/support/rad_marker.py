#!/usr/bin/env python3
"""Where the choice disc's dot should sit, from its description alone.

Usage: rad_marker.py <width> <height> <count> <selection> <inset>
Prints the dot centre's column and row in the widget's pixels: the disc's
radius is R = min(w, h)/2 - 2, the dot lies on the middle of the chosen
segment, angle a = (selection + 0.5) / count turns clockwise from the top,
at R - inset from the centre (w/2, h/2), with y growing downwards."""
import math
import sys

w, h, count, selection = (int(x) for x in sys.argv[1:5])
inset = float(sys.argv[5])
radius = min(w, h) / 2.0 - 2.0
angle = (selection + 0.5) / count * 2.0 * math.pi
reach = radius - inset
print("%.4f %.4f" % (w / 2.0 + math.sin(angle) * reach, h / 2.0 - math.cos(angle) * reach))
