#!/usr/bin/env python3
"""Writes examples/ArrayDemo.cpz: a design with one loudspeaker array, for trying the device-status dashboard.

The array ("Stage Array", VRA60) is at 127.0.0.1 on the arrays' own port 49494, where
build/tools/vlr_vra60_sim answers by default. The design has no panel control of the array: its one scene
says where the array is and how to reach the dashboard (the icon beside the connection indicator).
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_demo_design as demo  # noqa: E402

# No "serialPortNumber": an array is asked on port 49494 unless its project names another.
ARRAY = """<Node className="Quorvan.Forgel.Nodes.Devices.Ostra" typeNumber="0">
<Property name="title" value="VRA60 (Stage)"/>
<Property name="label" value="Stage Array"/>
<Property name="nodeID" value="2"/>
<Property name="ipAddress" value="127.0.0.1"/>
</Node>
"""

LINES = [
    "Stage Array: loudspeaker",
    "array at 127.0.0.1:49494.",
    "Start vlr_vra60_sim, choose",
    "Go Online, then press the",
    "dashboard icon beside the",
    "connection indicator.",
]


def main():
    panels = demo.control_panel(f"""<Scene name="Array"><Panels><Panel name="Stage"><Controls>
{demo.text_lines(101, LINES, "Array Demo")}</Controls></Panel></Panels></Scene>
""")
    demo.write_example("ArrayDemo", demo.project_file("Array Demo", ARRAY), panels)


if __name__ == "__main__":
    main()
