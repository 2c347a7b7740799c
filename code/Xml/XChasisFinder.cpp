/*
 * Follows references through a parsed project file to turn a group id into chassis titles.
 * getGroupChassis replaces the shared document m_doc, then chains the small searches, which rest
 * on the recursive collect. Searches over the whole document read m_doc, so they depend on setDoc
 * or getGroupChassis having run; the others work on the node they are given. A failed search
 * returns a null element or an empty list, which the caller tests before the next step.
 */
#include "XChasisFinder.h"

#include <QDebug>

void XChasisFinder::setDoc(const QByteArray& xml)
{
    m_doc.setContent(xml);
}

// Gives an empty string for a null node, a node that is no element and an element without the
// attribute alike, so callers need to test only for empty.
QString XChasisFinder::attribute(const QDomNode& node, const char* name)
{
    return node.isElement() ? node.toElement().attribute(QLatin1String(name)) : QString();
}

// Walks depth first below node, never testing node itself. attr and value go together: with attr
// null the value is not read. An element without the attribute compares as an empty string, so
// searching for "" also matches elements that lack it.
void XChasisFinder::collect(const QDomNode& node, const QString& tag, const QString* attr, const QString* value,
                            bool firstOnly, QList<QDomElement>& found) const
{
    for (QDomNode child = node.firstChild(); !child.isNull(); child = child.nextSibling()) {
        if (!child.isElement())
            continue;
        const QDomElement element = child.toElement();
        if (element.tagName() == tag && (!attr || element.attribute(*attr) == *value)) {
            found.append(element);
            if (firstOnly)
                return;
        }
        // Without firstOnly a match is searched too, so nested elements of the same tag are all
        // collected. With it, the check after the call carries the stop up through each level.
        collect(child, tag, attr, value, firstOnly, found);
        if (firstOnly && !found.isEmpty())
            return;
    }
}

QList<QDomElement> XChasisFinder::_findAllNodesByTag(const QDomNode& node, const QString& tag) const
{
    QList<QDomElement> found;
    collect(node, tag, nullptr, nullptr, false, found);
    return found;
}

QDomElement XChasisFinder::_findFirstNodeByTag(const QDomNode& node, const QString& tag) const
{
    QList<QDomElement> found;
    collect(node, tag, nullptr, nullptr, true, found);
    return found.value(0);
}

QList<QDomElement> XChasisFinder::_findAllNodesWithAttrVal(const QDomNode& node, const QString& tag,
                                                           const QString& attribute, const QString& value) const
{
    QList<QDomElement> found;
    collect(node, tag, &attribute, &value, false, found);
    return found;
}

QDomElement XChasisFinder::_findFirstNodeWithAttrVal(const QDomNode& node, const QString& tag,
                                                     const QString& attribute, const QString& value) const
{
    QList<QDomElement> found;
    collect(node, tag, &attribute, &value, true, found);
    return found.value(0);
}

QDomElement XChasisFinder::_findAssignmentNode() const
{
    // The search begins below the root element, so a root that is itself an Assignment is not
    // found.
    return _findFirstNodeByTag(m_doc.documentElement(), QLatin1String(TagAssignment));
}

QDomElement XChasisFinder::_findGroupAssignmentNode(const QDomNode& node, const QString& id) const
{
    return _findFirstNodeWithAttrVal(node, QLatin1String(TagGroup), QLatin1String(AttrId), id);
}

QDomElement XChasisFinder::_findPSetAssignmentNode(const QDomNode& node, const QString& id) const
{
    return _findFirstNodeWithAttrVal(node, QLatin1String(TagParameterSet), QLatin1String(AttrId), id);
}

QList<QDomElement> XChasisFinder::_findAllChildAssignNodes(const QDomNode& node) const
{
    return _findAllNodesByTag(node, QLatin1String(TagAssign));
}

QStringList XChasisFinder::_findAllTargetIdAssignments(const QList<QDomElement>& nodes) const
{
    QStringList targets;
    for (const QDomElement& node : nodes) {
        // Targets "5", "", "5", "8" come out as "5", "8", so a member assigned twice is followed
        // once.
        const QString target = node.attribute(QLatin1String(AttrTargetId));
        if (!target.isEmpty() && !targets.contains(target))
            targets.append(target);
    }
    return targets;
}

QDomElement XChasisFinder::_findPropertyNodeByValue(const QString& value) const
{
    return _findFirstNodeWithAttrVal(m_doc.documentElement(), QLatin1String(TagProperty), QLatin1String(AttrValue),
                                     value);
}

QDomElement XChasisFinder::_findSiblingByNameAttr(const QDomNode& node, const QString& name) const
{
    // Searches all that lies below the parent, at any depth, so node itself can be the match when
    // it has the wanted name.
    return _findFirstNodeWithAttrVal(node.parentNode(), QLatin1String(TagProperty), QLatin1String(AttrName), name);
}

QString XChasisFinder::_debugOutputNode(const QDomNode& node) const
{
    if (!node.isElement()) {
        qDebug() << "Debug node not an element;";
        return QString();
    }
    const QDomElement element = node.toElement();
    QString text = QLatin1Char('<') + element.tagName() + QLatin1Char(' ');
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attr = attributes.item(i).toAttr();
        text += attr.name() + QLatin1Char('=') + attr.value() + QLatin1Char(' ');
    }
    return text + QLatin1Char('>');
}

QStringList XChasisFinder::getGroupChassis(const QByteArray& xml, const QString& groupId)
{
    qDebug() << "Finding group chessis for gorup " << groupId;
    QStringList titles;
    // The bytes are taken as they are: the declared code page is what makes the titles readable.
    QString message;
    int line = 0;
    int column = 0;
    // Namespace processing is off, so tag names are compared as written, prefix included.
    if (!m_doc.setContent(xml, false, &message, &line, &column)) {
        qDebug() << "Failed to parse raw XML of vlp file at line: " << line << ", col: " << column << " : "
                 << message;
        return titles;
    }
    const QDomElement assignment = _findAssignmentNode();
    if (assignment.isNull()) {
        qDebug() << "Failed to find XML node at /Assignment";
        return titles;
    }
    const QDomElement group = _findGroupAssignmentNode(assignment, groupId);
    if (group.isNull())
        return titles;
    const QList<QDomElement> assigns = _findAllChildAssignNodes(group);
    if (assigns.isEmpty()) {
        qDebug() << "Failed to find XML nodes at /Assignment/Group[@id=" << groupId << "]/Assign";
        return titles;
    }
    const QStringList targets = _findAllTargetIdAssignments(assigns);
    if (targets.isEmpty()) {
        qDebug() << "Failed to find XML attribute values for /Assignment/Group[@id=" << groupId
                 << "]/Assign[@targetId]";
        return titles;
    }

    // Each target fails on its own: a broken reference skips that member, and the rest still add
    // their titles. Two members in one chassis yield its title twice.
    for (const QString& target : targets) {
        const QDomElement property = _findPropertyNodeByValue(target);
        if (property.isNull()) {
            qDebug() << "Failed to find XML node at ../Property[@name='nodeId', value=" << target << "]";
            continue;
        }
        const QDomNode module = _findParent(property);
        if (module.isNull()) {
            qDebug() << "Failed to find parent of ../Property[@name='nodeId', value=" << target << "]";
            continue;
        }
        // The property sits two levels below the device. For a property right below the root
        // element this step reaches the document node, which has no attributes, so the member is
        // dropped at the empty id below.
        const QDomNode device = _findParent(module);
        if (device.isNull()) {
            qDebug() << "Failed to find rootModule of ../Property[@name='nodeId', value=" << target << "]";
            continue;
        }
        const QString amp = _findPelmetNodeIdAttribute(device);
        if (amp.isEmpty())
            continue;
        // The device's id is looked up among the Property values again, and the title is then
        // taken from below the parent of the property found.
        const QDomElement ampProperty = _findPropertyNodeByValue(amp);
        if (ampProperty.isNull()) {
            qDebug() << "Failed to find KVE Amp node " << amp;
            continue;
        }
        const QDomElement titleNode = _findSiblingByNameAttr(ampProperty, QStringLiteral("title"));
        if (titleNode.isNull()) {
            qDebug() << "Failed to find KVE Amp title Node for " << amp;
            continue;
        }
        const QString title = _findPropertyValue(titleNode);
        if (title.isEmpty()) {
            qDebug() << "Failed to find value from title node from KVE Amp " << amp;
            continue;
        }
        titles.append(title);
    }
    return titles;
}
