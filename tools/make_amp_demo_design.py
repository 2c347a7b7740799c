#!/usr/bin/env python3
"""Writes examples/AmpDemo.cpz: the demo design with an amplifier of the JSON line beside its processor.

The amplifier ("Stage Amp", KVEX330) is at 127.0.0.1: opening the design opens its WebSocket and starts its
REST polls on port 80. Pair it with build/tools/vlr_amp_sim (port 80) and build/tools/vlr_processor_sim.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import make_demo_design as demo  # noqa: E402

AMPLIFIER = b"""<Node className="Quorvan.Forgel.Nodes.Devices.QDX" typeNumber="0">
<Property name="title" value="KVEX330"/>
<Property name="label" value="Stage Amp"/>
<Property name="nodeID" value="2"/>
<Property name="deviceType" value="KVEX330"/>
<Property name="ipAddress" value="127.0.0.1"/>
</Node>
"""


AMPLIFIER_LINES = [
    "Stage Amp at 127.0.0.1,",
    "port 80: vlr_amp_sim.",
]


def main():
    # After the blocks, so they stay with the processor.
    project = demo.PROJECT.replace(b"</Nodes>", AMPLIFIER + b"</Nodes>", 1)
    project = project.replace(b"Demo Lobby", b"Amplifier Demo")
    panels = demo.demo_panels("Amplifier Demo", demo.INFO_LINES + AMPLIFIER_LINES)
    demo.write_example("AmpDemo", project, panels)


if __name__ == "__main__":
    main()
