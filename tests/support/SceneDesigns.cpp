/*
 * Builds design archives in memory from XML strings. Both archive functions make a project member
 * and a control-panel member named after the scene; panelFile puts the scene name into label too,
 * so it is also the text shown on the panel.
 */
#include "SceneDesigns.h"

#include "DesignWriter.h"

#include <QList>
#include <QString>

using namespace DesignWriter;

namespace SceneDesigns {

// The text enters the XML unescaped, so it must not contain characters such as & or <.
QByteArray label(const QByteArray& text)
{
    return "<Control name=\"Title\" type=\"Label\"><id>1</id><Property name=\"widget\"><label><x>0</x><y>0</y>"
           "<width>200</width><height>30</height><text>" + text + "</text></label></Property></Control>";
}

QByteArray panelFile(const QByteArray& scene)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ControlPanel>\n"
           "<Canvas><Property name=\"attributes\"><size>6</size><aspect>1.7777778</aspect><orientation>1</orientation>"
           "</Property></Canvas>\n<Scenes><Scene name=\"" + scene + "\"><Panels><Panel name=\"Page 1\"><Controls>"
           + label(scene) + "</Controls></Panel></Panels></Scene></Scenes>\n</ControlPanel>\n";
}

QByteArray design(const QByteArray& scene, int filler)
{
    const QByteArray project = projectFile("<ProjectInfo><Facility name=\"" + scene + "\"/></ProjectInfo>\n<Nodes>\n</Nodes>");
    QList<Member> members{member("/" + QString(scene) + ".vlp", project), member("/" + QString(scene) + ".cpf", panelFile(scene))};
    if (filler > 0) {
        // Noise that does not compress, so the archive really spans several pieces.
        QByteArray noise(filler, '\0');
        // The fixed seed gives the same bytes in every run. The unsigned state wraps on overflow,
        // and its top byte is used because the low bits of such a generator repeat after short
        // periods.
        quint32 state = 12345;
        for (int i = 0; i < filler; ++i) {
            state = state * 1103515245u + 12345u;
            noise[i] = char(state >> 24);
        }
        members.append(member("/noise.bin", noise));
    }
    return archive(members);
}

QByteArray designWithPicture(const QByteArray& scene)
{
    const QByteArray project =
        projectFile("<ProjectInfo><Facility name=\"" + scene + "\"/></ProjectInfo>\n<Nodes>\n</Nodes>");
    QByteArray picture(4000, '\0');
    // Each byte is the low eight bits of i * 7919 / 8: i = 1 gives 989, stored as 0xDD.
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char((i * 7919) >> 3);
    const QString name = "/" + QString(scene);
    return archive({member(name + ".vlp", project), member(name + ".cpf", panelFile(scene)),
                    member("/images/picture.png", picture)});
}

} // namespace SceneDesigns
