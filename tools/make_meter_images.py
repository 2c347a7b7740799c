#!/usr/bin/env python3
"""Draws the four speaker symbols of the meter image widget (49 by 49 pixels): grey, green, yellow, orange.

Run from the repository root: python3 tools/make_meter_images.py. Uses the drawing helpers of make_images.py.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_images  # noqa: E402


def main():
    for name, colour in (("Grey", "#C3C3C3"), ("Green", "#21F321"), ("Yellow", "#FFF780"), ("Orange", "#FF8000")):
        make_images.png(f"{make_images.ROOT}/meter{name}.png", (49, 49),
                        make_images.speaker(make_images.rgb(colour), False))


if __name__ == "__main__":
    main()
