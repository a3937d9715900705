"""Checks a picture an example saved:  check_picture.py FILE WIDTH HEIGHT RECT...

The picture must be WIDTH x HEIGHT, and each RECT (left,top,right,bottom)
must show something drawn on its background: besides its most common colour
(the background) it holds at least a few pixels of other colours, as a
caption or an item's text does. Prints what it found; exits 1 on a
mismatch."""
import sys
from collections import Counter

import Graphics as G

path, width, height, *rects = sys.argv[1:]
bitmap = G.TBitmap()
bitmap.LoadFromFile(path)
failed = False
if (bitmap.Width, bitmap.Height) != (int(width), int(height)):
    print(f"{path}: {bitmap.Width}x{bitmap.Height}, expected {width}x{height}")
    failed = True
for rect in rects:
    left, top, right, bottom = map(int, rect.split(","))
    colours = Counter(bitmap.Canvas.Pixels(x, y) for x in range(left, right) for y in range(top, bottom))
    background, count = colours.most_common(1)[0]
    drawn = sum(colours.values()) - count
    ok = drawn >= 20
    failed |= not ok
    print(f"{rect}: {drawn} pixels drawn on {background:06X}{'' if ok else ' (too few)'}")
sys.exit(1 if failed else 0)
