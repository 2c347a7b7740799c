#!/usr/bin/env python3
"""Draws the application's own small images (icons, indicators, arrows, logos) as PNG files.

Run from the repository root: python3 tools/make_images.py. The output goes to resources/images/.
Every image is a simple shape drawn here; nothing is taken from elsewhere.
"""
import math
import os
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "resources", "images")


def png(path, size, pixel):
    w, h = size
    rows = []
    for y in range(h):
        row = bytearray([0])
        for x in range(w):
            row.extend(pixel(x, y, w, h))
        rows.append(bytes(row))
    raw = b"".join(rows)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    data += chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def rgb(hexcolour, alpha=255):
    hexcolour = hexcolour.lstrip("#")
    return tuple(int(hexcolour[i:i + 2], 16) for i in (0, 2, 4)) + (alpha,)


CLEAR = (0, 0, 0, 0)


def disc(colour):
    def p(x, y, w, h):
        r = min(w, h) / 2 - 1
        return colour if math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2) <= r else CLEAR
    return p


def triangle(colour, direction):
    def p(x, y, w, h):
        u, v = (x + 0.5) / w, (y + 0.5) / h
        if direction == "right":
            inside = u > 0.25 and abs(v - 0.5) < (0.75 - u) * 0.8
        elif direction == "left":
            inside = u < 0.75 and abs(v - 0.5) < (u - 0.25) * 0.8
        else:  # down
            inside = v > 0.3 and v < 0.75 and abs(u - 0.5) < (0.75 - v) * 1.2
        return colour if inside else CLEAR
    return p


def bars(colour):
    def p(x, y, w, h):
        v = (y + 0.5) / h
        return colour if 0.15 < (x + 0.5) / w < 0.85 and any(abs(v - c) < 0.07 for c in (0.3, 0.5, 0.7)) else CLEAR
    return p


def speaker(colour, crossed, cross_colour=(200, 30, 30, 255)):
    def p(x, y, w, h):
        u, v = (x + 0.5) / w, (y + 0.5) / h
        body = 0.15 < u < 0.35 and 0.38 < v < 0.62
        cone = 0.35 <= u < 0.6 and abs(v - 0.5) < 0.12 + (u - 0.35) * 1.1
        if crossed and (abs(u - v) < 0.05 or abs(u + v - 1) < 0.05) and 0.6 < u < 0.95:
            return cross_colour
        return colour if body or cone else CLEAR
    return p


def lettered(back, fore, letter_mask):
    def p(x, y, w, h):
        u, v = (x + 0.5) / w, (y + 0.5) / h
        return fore if letter_mask(u, v) else back
    return p


def v_mask(u, v):
    return 0.2 < v < 0.8 and (abs(u - (0.3 + (v - 0.2) * 0.33)) < 0.06 or abs(u - (0.7 - (v - 0.2) * 0.33)) < 0.06)


def q_mask(u, v):
    d = math.hypot(u - 0.5, v - 0.5)
    return abs(d - 0.28) < 0.06 or (abs(u - v) < 0.05 and u > 0.6 and u < 0.85)


def folder(colour):
    def p(x, y, w, h):
        u, v = (x + 0.5) / w, (y + 0.5) / h
        return colour if (0.1 < u < 0.9 and 0.3 < v < 0.85) or (0.1 < u < 0.45 and 0.2 < v <= 0.3) else CLEAR
    return p


def plug(colour):
    def p(x, y, w, h):
        u, v = (x + 0.5) / w, (y + 0.5) / h
        return colour if (0.3 < u < 0.7 and 0.35 < v < 0.65) or (abs(u - 0.5) < 0.05 and v >= 0.65) or \
            ((abs(u - 0.4) < 0.04 or abs(u - 0.6) < 0.04) and 0.15 < v <= 0.35) else CLEAR
    return p


def phone_out(colour):
    def p(x, y, w, h):
        u, v = (x + 0.5) / w, (y + 0.5) / h
        return colour if (0.3 < u < 0.7 and 0.1 < v < 0.9 and not (0.36 < u < 0.64 and 0.18 < v < 0.75)) or \
            (0.7 <= u < 0.9 and abs(v - 0.3) < 0.05) else CLEAR
    return p


def led(colour, lit):
    """A round lamp: lit lamps are filled, dark ones only ringed."""
    def p(x, y, w, h):
        d = math.hypot(x + 0.5 - w / 2, y + 0.5 - h / 2)
        r = min(w, h) / 2 - 1
        if d > r:
            return CLEAR
        if lit or d > r - max(2, r * 0.25):
            return colour
        return colour[:3] + (60,)
    return p


def all_lines(colour, crossed):
    """Three lines, crossed out for "reset all"."""
    lines = bars(colour)

    def p(x, y, w, h):
        u, v = (x + 0.5) / w, (y + 0.5) / h
        if crossed and abs(u - v) < 0.05 and 0.1 < u < 0.9:
            return (200, 30, 30, 255)
        return lines(x, y, w, h)
    return p


def placeholder(x, y, w, h):
    """The picture of an image widget that names none: a grey frame with a diagonal."""
    u, v = (x + 0.5) / w, (y + 0.5) / h
    edge = min(u, v, 1 - u, 1 - v) < 0.04
    return rgb("#808285") if edge or abs(u - v) < 0.02 else rgb("#F3F3F3")


def main():
    s = 32
    png(f"{ROOT}/OpenRemoteAppFile.png", (s, s), folder(rgb("#E0A020")))
    png(f"{ROOT}/GoOnline.png", (s, s), plug(rgb("#2E7D32")))
    png(f"{ROOT}/SendToDevice.png", (s, s), phone_out(rgb("#1D98D5")))
    png(f"{ROOT}/HealthDashboardIcon.png", (s, s), bars(rgb("#1D98D5")))
    png(f"{ROOT}/Collections.png", (s, s), bars(rgb("#808285")))
    png(f"{ROOT}/flash.png", (s, s), triangle(rgb("#FFC107"), "down"))
    png(f"{ROOT}/hold.png", (s, s), bars(rgb("#808285")))
    png(f"{ROOT}/phone.png", (s, s), phone_out(rgb("#2E7D32")))
    png(f"{ROOT}/ic_backspace.png", (s, s), triangle(rgb("#231F20"), "left"))
    png(f"{ROOT}/mute_off.png", (s, s), speaker(rgb("#231F20"), False))
    png(f"{ROOT}/mute_on.png", (s, s), speaker(rgb("#231F20"), True))
    png(f"{ROOT}/default.png", (64, 64), placeholder)
    png(f"{ROOT}/ledOn.png", (s, s), led(rgb("#43A047"), True))
    png(f"{ROOT}/ledRed.png", (s, s), led(rgb("#D32F2F"), True))
    png(f"{ROOT}/ledOffRed.png", (s, s), led(rgb("#D32F2F"), False))
    png(f"{ROOT}/ledOffGreen.png", (s, s), led(rgb("#43A047"), False))
    # Dashboard split view: gathering, unreachable, unknown state.
    png(f"{ROOT}/loadingInfo.png", (96, 96), disc(rgb("#63c0df")))
    png(f"{ROOT}/warning.png", (96, 96), triangle(rgb("#f0541e"), "down"))
    png(f"{ROOT}/errorRetrievingInfo.png", (96, 96), disc(rgb("#7975a9")))
    for skin, fore in (("Light", "#231F20"), ("Dark", "#FFFFFF")):
        d = f"{ROOT}/skins/{skin}"
        png(f"{d}/arrow_right.png", (s, s), triangle(rgb(fore), "right"))
        png(f"{d}/arrow_left.png", (s, s), triangle(rgb(fore), "left"))
        png(f"{d}/menu.png", (s, s), bars(rgb(fore)))
        png(f"{d}/indicator_red.png", (s, s), disc(rgb("#D32F2F")))
        png(f"{d}/indicator_ylw.png", (s, s), disc(rgb("#FFC107")))
        png(f"{d}/indicator_grn.png", (s, s), disc(rgb("#43A047")))
        png(f"{d}/mute_off.png", (s, s), speaker(rgb(fore), False))
        png(f"{d}/setAll.png", (s, s), all_lines(rgb(fore), False))
        png(f"{d}/resetAll.png", (s, s), all_lines(rgb(fore), True))
        png(f"{d}/logo_vlr.png", (96, 48), lettered(rgb("#131A20"), rgb("#1D98D5"), v_mask))
        png(f"{d}/logo_quorvan.png", (96, 48), lettered(CLEAR, rgb(fore), q_mask))
    accents = {"Black": "#000000", "Blue": "#1D98D5", "Green": "#8BC34A", "Pink": "#E91E63",
               "Red": "#D32F2F", "White": "#FAFAFA", "Yellow": "#FFC107"}
    for name, colour in accents.items():
        d = f"{ROOT}/skins/Accent/{name}"
        png(f"{d}/arrow_down.png", (s, s), triangle(rgb(colour), "down"))
        png(f"{d}/mute_on.png", (s, s), speaker(rgb(colour), True, rgb(colour)))
    dialer_images()


# A 3 x 5 dot font for the dialer's keys.
GLYPHS = {
    "0": ["###", "#.#", "#.#", "#.#", "###"], "1": [".#.", "##.", ".#.", ".#.", "###"],
    "2": ["###", "..#", "###", "#..", "###"], "3": ["###", "..#", "###", "..#", "###"],
    "4": ["#.#", "#.#", "###", "..#", "..#"], "5": ["###", "#..", "###", "..#", "###"],
    "6": ["###", "#..", "###", "#.#", "###"], "7": ["###", "..#", "..#", "..#", "..#"],
    "8": ["###", "#.#", "###", "#.#", "###"], "9": ["###", "#.#", "###", "..#", "###"],
    "asterisk": ["...", "#.#", ".#.", "#.#", "..."], "pound": ["#.#", "###", "#.#", "###", "#.#"],
    "add": ["...", ".#.", "###", ".#.", "..."], "hold": ["#.#", "#.#", "#.#", "#.#", "#.#"],
    "resume": ["#..", "##.", "###", "##.", "#.."], "backspace": ["..#", ".##", "###", ".##", "..#"],
    "flash": ["..#", ".#.", "###", ".#.", "#.."],
}


def dialer_key(glyph, colour, pressed):
    """A round key with its glyph; pressed keys are filled and the glyph cut out."""
    rows = GLYPHS[glyph]

    def p(x, y, w, h):
        u, v = (x + 0.5) / w, (y + 0.5) / h
        d = math.hypot(u - 0.5, v - 0.5)
        if d > 0.47:
            return CLEAR
        gx, gy = int((u - 0.3) / 0.4 * 3), int((v - 0.25) / 0.5 * 5)
        on_glyph = 0.3 <= u < 0.7 and 0.25 <= v < 0.75 and rows[min(gy, 4)][min(gx, 2)] == "#"
        ring = d > 0.42
        if pressed:
            return CLEAR if on_glyph else colour
        return colour if on_glyph or ring else CLEAR
    return p


def handset(colour, back):
    """A call key: a handset on a coloured disc."""
    def p(x, y, w, h):
        u, v = (x + 0.5) / w, (y + 0.5) / h
        if math.hypot(u - 0.5, v - 0.5) > 0.47:
            return CLEAR
        bar = abs((u - 0.5) + (v - 0.5)) < 0.08 and abs(u - v) < 0.45
        ends = math.hypot(u - 0.3, v - 0.7) < 0.1 or math.hypot(u - 0.7, v - 0.3) < 0.1
        return colour if bar or ends else back
    return p


def dialer_images():
    s = 48
    d = f"{ROOT}/dialer"
    png(f"{d}/call.png", (s, s), handset(rgb("#FFFFFF"), rgb("#43A047")))
    png(f"{d}/accept.png", (s, s), handset(rgb("#FFFFFF"), rgb("#2E7D32")))
    png(f"{d}/end_call.png", (s, s), handset(rgb("#FFFFFF"), rgb("#D32F2F")))
    png(f"{d}/decline.png", (s, s), handset(rgb("#FFFFFF"), rgb("#B71C1C")))
    colours = {"black": "#000000", "blue": "#1D98D5", "green": "#8BC34A", "pink": "#E91E63",
               "red": "#D32F2F", "white": "#FAFAFA", "yellow": "#FFC107"}
    for name, colour in colours.items():
        for glyph in GLYPHS:
            png(f"{d}/{name}/{glyph}_normal.png", (s, s), dialer_key(glyph, rgb(colour), False))
            png(f"{d}/{name}/{glyph}_pressed.png", (s, s), dialer_key(glyph, rgb(colour), True))


if __name__ == "__main__":
    main()
