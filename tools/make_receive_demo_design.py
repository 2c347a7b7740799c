#!/usr/bin/env python3
"""Writes examples/ReceiveDemo.cpz: a design whose scene offers "Receive...", for trying receive mode.

The scene's command button posts the system command "Receive...": the application then listens on TCP port
10056 for one design sent with "Send to Mobile Device..." from another installation (or a second instance
on this computer, sending to 127.0.0.1), and opens it once the user agreed. The design has no device.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_demo_design as demo  # noqa: E402

LINES = [
    "Press Receive..., then send",
    "a design from another",
    "installation: Tools > Send",
    "to Mobile Device..., to this",
    "computer (127.0.0.1 here).",
]

RECEIVE_BUTTON = """<Control name="Receive" type="CommandButton"><id>110</id>
<Property name="widget"><cmdbutton><x>10</x><y>290</y><width>180</width><height>50</height><title>Receive...</title><system>Receive...</system><hasBorder>1</hasBorder></cmdbutton></Property>
</Control>
"""


def main():
    panels = demo.control_panel(f"""<Scene name="Receive"><Panels><Panel name="Receive"><Controls>
{demo.text_lines(101, LINES, "Receive Demo")}{RECEIVE_BUTTON}</Controls></Panel></Panels></Scene>
""")
    demo.write_example("ReceiveDemo", demo.project_file("Receive Demo", ""), panels)


if __name__ == "__main__":
    main()
