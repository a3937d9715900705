"""The first script to run with pyhost:  ./dev run examples/hello.py [NAME...]"""
import sys
import platform

names = sys.argv[1:] or ["world"]
for name in names:
    print(f"Hello, {name}!")
print(f"This is Python {platform.python_version()} running inside pyhost.")
