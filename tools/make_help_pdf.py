#!/usr/bin/env python3
"""Writes the application's help file help/VLRAdmin_Help.pdf: a one-page PDF of our own help text."""
import os

LINES = [
    "Veltrane Remote admin - Help",
    "",
    "File > Open Remote app File... opens a control-panel design (.cpz or .cpf).",
    "Tools > Go Online... connects to every device of the design; choose it again to go offline.",
    "Tools > Send to Mobile Device... sends the open design to another installation.",
    "The arrows at the bottom of the canvas move between the panels of a scene;",
    "the scene title opens the list of scenes.",
    "The indicator at the top right is red when no device answers, yellow when some do,",
    "and green when all of them do.",
]


def escape(text):
    return text.replace("\\", "\\\\").replace("(", "\\(").replace(")", "\\)")


def main():
    content = ["BT", "/F1 12 Tf", "50 780 Td", "16 TL"]
    for line in LINES:
        content.append(f"({escape(line)}) '")
    content.append("ET")
    stream = "\n".join(content).encode("latin-1")
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 842] /Contents 4 0 R "
        b"/Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length %d >>\nstream\n" % len(stream) + stream + b"\nendstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, start=1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "help", "VLRAdmin_Help.pdf")
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
