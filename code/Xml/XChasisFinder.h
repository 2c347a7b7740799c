#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomNode>
#include <QList>
#include <QString>
#include <QStringList>

// Answers from the raw XML of a project file, without building the device tree, which chassis the members of
// a group belong to: from the group's entry in the assignment section to the nodes its "Assign" elements
// name, up to the device element that holds each of them, and from the device's "pelmetNodeID" to the node
// with that id, whose "title" property is the answer.
//
// The bytes are parsed as they are, with the encoding they declare (a design tool writes "Windows-1252").
// Every search runs in document order: an element before its descendants, children in order.
class XChasisFinder
{
public:
    static constexpr const char* TagAssignment = "Assignment";
    static constexpr const char* TagGroup = "Group";
    static constexpr const char* TagParameterSet = "ParameterSet";
    static constexpr const char* TagAssign = "Assign";
    static constexpr const char* TagProperty = "Property";
    static constexpr const char* AttrId = "id";
    static constexpr const char* AttrTargetId = "targetID";
    static constexpr const char* AttrName = "name";
    static constexpr const char* AttrValue = "value";
    static constexpr const char* AttrPelmetNodeId = "pelmetNodeID";
    static constexpr const char* AttrQdxNodeId = "qdxNodeID";

    XChasisFinder() = default;
    virtual ~XChasisFinder() = default;

    /// Parses the bytes into the document; the result is not reported.
    void setDoc(const QByteArray& xml);
    /// The titles of the chassis of the group's members, in the order of its assignments (a title once per
    /// distinct member); empty when the file does not parse or has no such group.
    QStringList getGroupChassis(const QByteArray& xml, const QString& groupId);

    // --- searches ---------------------------------------------------------------------------------------
    QList<QDomElement> _findAllNodesByTag(const QDomNode& node, const QString& tag) const;
    QDomElement _findFirstNodeByTag(const QDomNode& node, const QString& tag) const;
    QList<QDomElement> _findAllNodesWithAttrVal(const QDomNode& node, const QString& tag, const QString& attribute,
                                                const QString& value) const;
    QDomElement _findFirstNodeWithAttrVal(const QDomNode& node, const QString& tag, const QString& attribute,
                                          const QString& value) const;
    QDomElement _findAssignmentNode() const;
    QDomElement _findGroupAssignmentNode(const QDomNode& node, const QString& id) const;
    QDomElement _findPSetAssignmentNode(const QDomNode& node, const QString& id) const;
    QList<QDomElement> _findAllChildAssignNodes(const QDomNode& node) const;
    /// The "targetID" values, without empty values and repeats (the first kept).
    QStringList _findAllTargetIdAssignments(const QList<QDomElement>& nodes) const;
    /// The first "Property" whose "value" equals value, whatever its name.
    QDomElement _findPropertyNodeByValue(const QString& value) const;
    QDomNode _findParent(const QDomNode& node) const { return node.parentNode(); }
    QDomElement _findSiblingByNameAttr(const QDomNode& node, const QString& name) const;
    QString _findPropertyValue(const QDomNode& node) const { return attribute(node, AttrValue); }
    QString _findPelmetNodeIdAttribute(const QDomNode& node) const { return attribute(node, AttrPelmetNodeId); }
    QString _findQdxIdAttribute(const QDomNode& node) const { return attribute(node, AttrQdxNodeId); }
    /// "<tag name=value ... >" of an element; "" for anything else.
    QString _debugOutputNode(const QDomNode& node) const;

private:
    // Appends the matching descendants of node; stops after the first when firstOnly.
    void collect(const QDomNode& node, const QString& tag, const QString* attr, const QString* value,
                 bool firstOnly, QList<QDomElement>& found) const;
    static QString attribute(const QDomNode& node, const char* name);

    QDomDocument m_doc;
};
