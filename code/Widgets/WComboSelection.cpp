/*
 * Shows the combination colours of a group node as a row of swatches and hands a click back to
 * that node. The selection lives in the node, so it is read anew on each request, while the
 * colours are a local copy refreshed by onUpdateComboColorList(), which setNode() calls for a new
 * node.
 */
#include "WComboSelection.h"

#include "CControl.h"
#include "HNode.h"
#include "XmlWriter.h"

namespace {
constexpr int MinimumWidth = 15;
constexpr int MinimumHeight = 40;
} // namespace

WComboSelection::WComboSelection(QQuickItem* parent)
    : WWidget(parent)
{
    emit comboColorsChanged();
}

void WComboSelection::initialize() { WWidget::initialize(); }

void WComboSelection::destroy() {}

bool WComboSelection::write(XmlWriter* writer)
{
    // The colours are the group's, not the design's: only the row's place and margins are kept.
    if (!beginWrite(writer))
        return false;
    writer->writeValue(QLatin1String(KeySideMargins), m_sideMargins);
    return endWrite(writer);
}

bool WComboSelection::process(QString& key, const QString& value)
{
    if (!m_pWidget)
        return false;
    if (processRect(key, value) || processGeometry(key, value))
        return true;
    if (key == QLatin1String(KeySideMargins)) {
        setSideMargins(value.toInt());
        return true;
    }
    return false;
}

void WComboSelection::setState() {}

void WComboSelection::setParent(CControl* control)
{
    WWidget::setParent(control);
    if (control)
        control->updateMinimumWidthAndHeight(MinimumWidth, MinimumHeight);
}

void WComboSelection::setNode(HNode* node)
{
    WWidget::setNode(node);
    // A null node leaves the last colours on show, while getSelectedIndex() then answers 0.
    if (node)
        onUpdateComboColorList();
}

void WComboSelection::disconnectNodeSignalSlots() {}

int WComboSelection::getSelectedIndex() const
{
    HNode* node = getNode();
    return node ? node->getSelectedCombo() : 0;
}

void WComboSelection::setSelectedIndex(int index)
{
    if (HNode* node = getNode())
        node->setSelectedCombo(index);
}

void WComboSelection::setSideMargins(int margins)
{
    m_sideMargins = margins;
    emit sideMarginsChanged();
}

QString WComboSelection::getComboColor(int index) const
{
    // A delegate may still ask with an index of a longer list than the group's.
    return index >= 0 && index < m_colors.size() ? m_colors.at(index) : QString();
}

void WComboSelection::selectorClicked(int index)
{
    HNode* node = getNode();
    if (!node)
        return;
    // The node changes before the signal goes out, because a binding that hears it reads the index
    // back from the node. Clicking the selected swatch again signals too.
    node->setSelectedCombo(index);
    emit selectedIndexChanged();
}

void WComboSelection::onUpdateComboColorList()
{
    if (HNode* node = getNode())
        m_colors = node->getComboColorList();
    // Signalled even without a node, when the list has stayed the same.
    emit comboColorsChanged();
}
