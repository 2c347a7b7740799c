/*
 * Turns a Shape into the two XML texts of a synthetic design, together with a record of the
 * controls bound to a device parameter. generate() walks the controls once, opens panels and
 * scenes as the panel number changes, and appends each control's XML beside its Bound.
 * projectFile() then writes the nodes from the block count that walk ended with. The two texts
 * agree only while both use the same block numbers, the same round over the chassis and the same
 * port fallback. writeArchive() packs them under one name.
 */
#include "BenchDesign.h"

#include "DesignWriter.h"

#include <QtGlobal>

namespace BenchDesign {

namespace {

enum class Kind
{
    Fader,
    Button,
    Label
};

// Every five controls: two faders with their mutes and one caption.
constexpr Kind Mix[] = {Kind::Fader, Kind::Button, Kind::Fader, Kind::Button, Kind::Label};
constexpr int MixLength = int(sizeof(Mix) / sizeof(Mix[0]));

constexpr int ControlsPerPanel = 40;
constexpr int PanelsPerScene = 10;
constexpr unsigned int FirstControlId = 1000;
// Chassis nodes take the IDs 1, 2, 3 and so on, so blocks start at 1000 to stay clear of them.
constexpr int FirstBlockNodeId = 1000;
constexpr quint16 DefaultPort = 10055;

// Panel layout: columns of a fader above its mute button, captions in a strip along the top.
constexpr int ColumnWidth = 70;
// Forty controls hold sixteen fader and mute pairs, so a panel of the usual size fills exactly one
// row.
constexpr int Columns = 16;
// Must exceed 386, where the mute button ends below the pair's top (360 + 26).
constexpr int RowHeight = 420;
// Captions start at 4 and are 24 high, so the first eight end at 28, above the faders.
constexpr int StripHeight = 34;

QByteArray number(qint64 n)
{
    return QByteArray::number(n);
}

// Both the Connection entries and the controls' connection fields are built here, because the
// texts must match for a control to find its chassis. The number is one-based: chassis 0 becomes
// 1.
QByteArray chassisRef(int chassis)
{
    return "Chassis|||" + number(chassis + 1);
}

QByteArray blockLabel(int block)
{
    return "Gain " + number(block + 1);
}

QByteArray rect(int x, int y, int width, int height)
{
    return "<x>" + number(x) + "</x><y>" + number(y) + "</y><width>" + number(width) + "</width><height>"
        + number(height) + "</height>";
}

QByteArray boundHead(const Bound& bound, int block)
{
    return "<block>" + bound.block.toUtf8() + "</block><nodeID>" + number(FirstBlockNodeId + block)
        + "</nodeID><nodeCategory>Blocks</nodeCategory><id>" + number(bound.controlId) + "</id><connection>"
        + chassisRef(bound.chassis) + "</connection>\n";
}

// The index1 of 1 is written out here and has to equal the Bound::index that generate() gives a
// fader, since key() is built from that field. The slider and the text edit name each other
// through id and link.
QByteArray faderControl(const Bound& bound, int block, int x, int y)
{
    return "<Control name=\"Level\" type=\"Slider\">\n" + boundHead(bound, block)
        + "<Property name=\"widget\">\n"
          "<label>"
        + rect(x, y, 64, 20)
        + "<text>*LABEL*</text></label>\n"
          "<slider>"
        + rect(x + 20, y + 26, 25, 300)
        + "<id>1</id><link>2</link></slider>\n"
          "<textedit>"
        + rect(x + 2, y + 332, 60, 20)
        + "<id>2</id><link>1</link></textedit>\n"
          "</Property>\n"
          "<Property name=\"attributes\"><range><index1>1</index1><minimum>-60</minimum><maximum>12</maximum>"
          "<step>0.5</step><format>nn.n</format><units>dB</units><transform>strV</transform><struct>1</struct>"
          "</range></Property>\n"
          "</Control>\n";
}

// Shares the block and node ID of the fader above it; only the control id and the index1 of 2 set
// it apart. The set includes "F", the value startValue() returns for a mute.
QByteArray buttonControl(const Bound& bound, int block, int x, int y)
{
    return "<Control name=\"Mute\" type=\"Button\">\n" + boundHead(bound, block) + "<Property name=\"widget\"><button>"
        + rect(x + 2, y + 360, 60, 26)
        + "<action>alternating</action><onimage>mute_on</onimage><offimage>mute_off</offimage><title>Mute</title>"
          "</button></Property>\n"
          "<Property name=\"attributes\"><list><index1>2</index1><set>F,O,T</set><transform>chrL</transform>"
          "<struct>1</struct></list></Property>\n"
          "</Control>\n";
}

QByteArray labelControl(unsigned int id, int serial, int x, int y)
{
    return "<Control name=\"Caption " + number(serial) + "\" type=\"Label\"><id>" + number(id)
        + "</id><Property name=\"widget\"><label>" + rect(x, y, 130, 24) + "<title>Zone " + number(serial)
        + "</title></label></Property></Control>\n";
}

QByteArray projectFile(const Shape& shape, int blocks)
{
    QByteArray body = "<ProjectInfo><Facility name=\"" + shape.name.toUtf8() + "\"/></ProjectInfo>\n<Nodes>\n";
    body.reserve(blocks * 220 + shape.chassis * 500);
    for (int c = 0; c < shape.chassis; ++c) {
        const quint16 port = c < shape.ports.size() ? shape.ports.at(c) : DefaultPort;
        body += "<Node className=\"Quorvan.Forgel.Nodes.Devices.QDX\" typeNumber=\"0\">\n"
                "<Property name=\"title\" value=\"QDX-20 (Rack "
            + number(c + 1) + ")\"/>\n<Property name=\"label\" value=\"Rack " + number(c + 1)
            + "\"/>\n<Property name=\"nodeID\" value=\"" + number(c + 1)
            + "\"/>\n<Property name=\"deviceType\" value=\"QDX-20\"/>\n"
              "<Property name=\"ipAddress\" value=\"127.0.0.1\"/>\n<Property name=\"serialPortNumber\" value=\""
            + number(port) + "\"/>\n<Property name=\"isMainQDX\" value=\"" + (c == 0 ? "True" : "False")
            + "\"/>\n</Node>\n";
        // The nodes that follow a chassis belong to it.
        for (int b = c; b < blocks; b += shape.chassis) {
            // Stepping by the chassis count picks the blocks that generate() binds to this chassis
            // with block % chassis. With 3 chassis and 7 blocks, chassis 0 gets blocks 0, 3 and 6,
            // and chassis 1 gets 1 and 4.
            body += "<Node className=\"Quorvan.Forgel.Nodes.Gain\" typeNumber=\"0\">"
                    "<Property name=\"title\" value=\"Gain\"/><Property name=\"label\" value=\""
                + blockLabel(b) + "\"/><Property name=\"nodeID\" value=\"" + number(FirstBlockNodeId + b)
                + "\"/></Node>\n";
        }
    }
    body += "</Nodes>";
    return DesignWriter::projectFile(body);
}

} // namespace

QString Bound::key() const
{
    return QLatin1Char('"') + block + QStringLiteral("\">") + QString::number(index);
}

// Rounds up and gives at least one: 41 controls make (41 + 39) / 40 = 2 panels, and 0 controls
// make 1.
int panelsFor(int controls)
{
    return qMax(1, (controls + ControlsPerPanel - 1) / ControlsPerPanel);
}

// One chassis per full hundred controls, held within 1 to 20: 99 gives 1, 250 gives 2 and 5000
// gives 20.
int chassisFor(int controls)
{
    return qBound(1, controls / 100, 20);
}

Design generate(const Shape& shape)
{
    Design design;
    const int n = qMax(0, shape.controls);
    const int panels = qMax(1, shape.panels);
    const int chassis = qMax(1, shape.chassis);
    // The project file must list as many chassis as the panel file connects to, so projectFile()
    // gets the corrected count, not the caller's.
    Shape fixed = shape;
    fixed.chassis = chassis;

    QByteArray scenes;
    scenes.reserve(n * 900);
    // Number of the latest block; it runs on across panels, so block + 1 is the total at the end.
    int block = -1;
    int currentPanel = -1;
    int slot = 0;    // position of a control within its panel, counted in fader columns
    int caption = 0; // captions within the panel
    for (int i = 0; i < n; ++i) {
        // Contiguous runs of controls per panel, as even as the count allows.
        const int panel = int(qint64(i) * panels / qMax(1, n));
        // Panel numbers do not fall as i grows, so a change means the previous panel is complete.
        // Its tags are closed before a scene is closed or opened, which keeps the nesting right.
        if (panel != currentPanel) {
            if (currentPanel >= 0)
                scenes += "</Controls></Panel>\n";
            if (panel % PanelsPerScene == 0) {
                if (currentPanel >= 0)
                    scenes += "</Panels></Scene>\n";
                scenes += "<Scene name=\"Scene " + number(panel / PanelsPerScene + 1) + "\"><Panels>\n";
                ++design.scenes;
            }
            scenes += "<Panel name=\"Page " + number(panel + 1) + "\" type=\"complete\"><Controls>\n";
            currentPanel = panel;
            slot = 0;
            caption = 0;
        }
        // Counted before the kinds part ways, so captions are included.
        if (panel == 0)
            ++design.controlsOnFirstPanel;

        const unsigned int id = FirstControlId + unsigned(i);
        const Kind kind = Mix[i % MixLength];
        const int column = slot % Columns;
        const int x = 10 + column * ColumnWidth;
        const int y = StripHeight + (slot / Columns) * RowHeight;
        if (kind == Kind::Label) {
            // Eight captions, 140 apart, span about the width of the sixteen columns. A caption
            // leaves slot alone, so it takes no fader column.
            scenes += labelControl(id, i + 1, 10 + (caption % 8) * 140, 4 + (caption / 8) * 4);
            ++caption;
            ++design.labels;
            continue;
        }
        Bound bound;
        bound.controlId = id;
        bound.panel = panel;
        if (kind == Kind::Fader) {
            ++block;
            bound.index = 1;
        } else {
            bound.index = 2;
            if (block < 0)
                ++block; // a design that starts with a button still has a block for it
        }
        // Consecutive blocks land on different chassis. A mute comes after its fader and reads the
        // same block number, so both go to the same one.
        bound.chassis = block % chassis;
        bound.block = QString::fromUtf8(blockLabel(block));
        if (kind == Kind::Fader) {
            scenes += faderControl(bound, block, x, y);
            design.faderControls.append(bound);
            ++design.faders;
        } else {
            scenes += buttonControl(bound, block, x, y);
            design.buttonControls.append(bound);
            ++design.buttons;
            // Only the button moves on, which puts it under the fader that came just before it. If
            // a panel boundary splits a pair, the button stands alone in the first column of the
            // new panel.
            ++slot; // the next fader takes the next column
        }
    }
    // With no controls nothing was opened, so nothing is closed and the scene list stays empty.
    if (currentPanel >= 0)
        scenes += "</Controls></Panel>\n</Panels></Scene>\n";

    QByteArray connections;
    for (int c = 0; c < chassis; ++c) {
        // Ports change only the connection data. A process that does not know them yet can
        // generate the same shape without them and still get the same keys.
        const quint16 port = c < shape.ports.size() ? shape.ports.at(c) : DefaultPort;
        connections += "<Connection name=\"" + chassisRef(c)
            + "\"><Property name=\"attributes\"><ipaddress>127.0.0.1</ipaddress><serialport>" + number(port)
            + "</serialport></Property></Connection>\n";
    }

    design.panelFile = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ControlPanel>\n"
                       "<Version><Property name=\"attributes\"><fileVersion>3.4</fileVersion></Property></Version>\n"
                       "<Canvas><Property name=\"attributes\"><device>Desktop</device><size>22</size>"
                       "<aspect>1.6</aspect><orientation>1</orientation><multiplyScaleFactor>1</multiplyScaleFactor>"
                       "</Property></Canvas>\n<Connections>\n"
        + connections + "</Connections>\n<Scenes>\n" + scenes + "</Scenes>\n</ControlPanel>\n";
    design.projectFile = projectFile(fixed, block + 1);
    return design;
}

// Both members carry the same base name and a leading slash; only the extension differs.
bool writeArchive(const Design& design, const QString& path, const QString& name)
{
    using namespace DesignWriter;
    return writeFile(path, archive({member(QLatin1Char('/') + name + QStringLiteral(".vlp"), design.projectFile),
                                    member(QLatin1Char('/') + name + QStringLiteral(".cpf"), design.panelFile)}));
}

// The text has to suit the control's own attributes: -20.0 lies within the fader's -60 to 12.
QString startValue(const Bound& bound)
{
    return bound.index == 1 ? QStringLiteral("-20.0") : QStringLiteral("F");
}

} // namespace BenchDesign
