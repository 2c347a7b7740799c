#pragma once

#include "HNode.h"

// A device-tree node with an owned, ordered list of children. The tree
// operations walk the children depth-first in list order; a child that deletes
// itself reports it by returning true and is dropped from the list.
class HComposite : public HNode
{
    Q_OBJECT

public:
    HComposite();
    ~HComposite() override;

    // --- children ----------------------------------------------------------
    /// Number of children.
    int getCount() const { return m_children.count(); }
    void addNode(HNode* node) override;
    void reorderNodeList(HNode* node) override;
    HNode* getNode(int i) override;
    /// Takes a direct child out of the list (not deleted); false when it is not one.
    bool remove(HNode* node) override;
    /// Composites taken out of the tree by removeEmptyNodes and kept alive
    /// (other nodes may still point at them) until the tree is cleared.
    int getDetachedCount() const { return m_detached.count(); }

    // --- searches and lists ----------------------------------------------------
    HNode* findNode(QString category) override;
    HNode* findNode(int id) override;
    HNode* findNode(const QString& category, int id) override;
    HNode* findNode(const QString& field, const QString& value) override;
    HNode* findNode(const QString& category, const QString& field, const QString& value) override;
    bool getNodeList(QString category, QList<HNode*>* list) override;
    bool getNodeListForHealthDashBoard(QList<HNode*>* list) override;
    /// Stable sort of the given list by ascending list order.
    void sortNodeList(QList<HNode*>* list) override;
    bool getExpandedNodeList(QString category, QList<HNode*>* list) override;

    // --- pruning ---------------------------------------------------------------
    bool removeEmptyNodes() override;
    void releaseInPanel() override;
    bool removeInPanel(bool inPanel) override;
    bool getInPanel() override;
    bool clear() override;
    void markAllNodesUnreferenced(bool keepSelf) override;
    /// Nodes that a reload did not mark again stay in the tree.
    void removeUnreferencedNodes();

    // --- passed down ------------------------------------------------------------
    void setProtocol(PProtocol* protocol) override;
    void connect(MModel* model) override;
    void resetConnectionFlag() override;
    void trace() override;
    bool write(XmlWriter* writer, QList<QString>& written) override;
    void consolidateRCGroupInfo(HChassis* target, QString groupNumber) override;
    QString getCategory() override;
    void buildModel(QStandardItemModel* model) override;

    /// Reads a project file into the tree below this node; false when the file
    /// cannot be opened or does not parse. A box that refuses it names chosenFile.
    bool loadModel(QString path, MModel* model, const QString& chosenFile = QString());

protected:
    bool collectNodeList(const QString& category, QList<HNode*>* list) override;
    bool collectExpandedNodeList(const QString& category, QList<HNode*>* list) override;
    bool collectHealthDashboardNodes(QList<HNode*>* list) override;

    QList<HNode*> m_children; // owned

private:
    void keepDetached(HNode* node);
    void deleteDetached();

    QList<HNode*> m_detached; // owned; only the topmost composite keeps any
};
