# The dissolve's noise map written out from its rules in Python integers:
# two steps of the multiply-with-carry generator, three octaves of hashed
# value noise at every other pixel, then the averaging fill.
# argv = z w width height; prints the map a row a line.
import sys

M32 = 0xFFFFFFFF
z, w, width, height = (int(a, 0) for a in sys.argv[1:5])


def step():
    global z, w
    z = (36969 * (z & 0xFFFF) + (z >> 16) + 214013) & M32
    w = (18000 * (w & 0xFFFF) + (w >> 16) + 0x9E3779B9) & M32
    return (z ^ w) & 0xFFFF


r1 = step()
r2 = step()
seed = z


def hash_(i, j):
    i &= M32
    j &= M32
    m = (((i * 214013 + seed) * 0xD5B132B9 + 0x41C618B1) * (i + 0x9E3779B9)) & M32
    h = (((j * 214013 + 0x9E3779B9) * m * (j + 0x9E3779B9)) & M32) ^ m
    return (h ^ (h >> 16)) & 0xFFFF


def smooth(f):
    return ((0x30000 - 2 * f) * ((f * f) >> 16)) >> 16


def lerp(a, b, t):
    return (a + (((b - a) * t) >> 16)) & 0xFFFF


def value(x, y):
    i, j = x >> 16, y >> 16
    sx, sy = smooth(x & 0xFFFF), smooth(y & 0xFFFF)
    return lerp(lerp(hash_(i, j), hash_(i, j + 1), sy), lerp(hash_(i + 1, j), hash_(i + 1, j + 1), sy), sx)


n = [[0] * width for _ in range(height)]
for y in range(0, height, 2):
    Y = r2 * 3096 + (y // 2) * 6192
    for x in range(0, width, 2):
        X = r1 * 3096 + (x // 2) * 6192
        a, b, c = value(X >> 2, Y >> 2), value(X >> 1, Y >> 1), value(X, Y)
        n[y][x] = ((4 * a + 2 * b + c) * 17) >> 7
for x in range(1, width - 1, 2):
    n[0][x] = (n[0][x - 1] + n[0][x + 1]) >> 1
for y in range(1, height - 1, 2):
    for x in range(0, width - 1):
        if x & 1:
            n[y + 1][x] = (n[y + 1][x - 1] + n[y + 1][x + 1]) >> 1
        n[y][x] = (n[y - 1][x] + n[y + 1][x]) >> 1
for row in n:
    print(" ".join(map(str, row)))
