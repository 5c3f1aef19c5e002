# The premultiplied pixel mix written out from its rules in Python integers
# (>> on negative numbers rounds toward minus infinity, as the rules ask):
# prints "d s t result" in hexadecimal for count pixel pairs drawn by a
# fixed generator. argv = count.
import random
import sys


def mix(d, s, t):
    if t == 0:
        return d
    if t == 255:
        return s
    m = t * 257 + 1
    da, sa = d >> 24, s >> 24
    if da == 0:
        return (s & 0xFFFFFF) | (((sa * m) >> 16) << 24)
    if sa == 0:
        return (d & 0xFFFFFF) | (((da * (65536 - m)) >> 16) << 24)
    a = (da + (((sa - da) * m) >> 16)) & 255
    out = a << 24
    for shift in (0, 8, 16):
        dc = (((d >> shift) & 255) * (da + 1)) >> 8
        sc = (((s >> shift) & 255) * (sa + 1)) >> 8
        c = (dc + (((sc - dc) * m) >> 16)) & 255
        out |= (((c * ((1 << 24) // (a + 1))) >> 16) & 255) << shift
    return out


rng = random.Random(11)
for _ in range(int(sys.argv[1])):
    d = rng.getrandbits(32)
    s = rng.getrandbits(32)
    if rng.random() < 0.1:
        d &= 0x00FFFFFF
    if rng.random() < 0.1:
        s &= 0x00FFFFFF
    t = rng.randrange(256)
    print("%x %x %x %x" % (d, s, t, mix(d, s, t)))
