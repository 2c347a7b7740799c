#pragma once

#include "WWidget.h"

#include <QList>
#include <QPointer>
#include <QStringList>

// A drop list (kind "droplist"): a field showing the current entry and, on a click, a pop-up list over the
// whole scene. Each entry has a text (shown) and a value (sent). The entries come from the template key
// that names their source: a comma-separated text, a text file beside the control-panel file, the node's
// siblings, a group's selector labels, the node's item list or background-music sources. A device reply
// selects the entry that carries its value.
class WDropList : public WWidget
{
    Q_OBJECT

public:
    static constexpr const char* KeyMsg = "msg";
    static constexpr const char* KeyFile = "file";
    static constexpr const char* KeyNode = "node";
    static constexpr const char* KeyGroup = "group";
    static constexpr const char* KeyItem = "item";
    static constexpr const char* KeyIndex = "index";
    static constexpr const char* KeySourceList = "sourceList";
    static constexpr const char* KeyHasBorder = "hasBorder";
    static constexpr const char* KeyAlign = "align";
    static constexpr const char* KeyQueryIndex = "index1ForQuery";
    // "node" with this value reads the node's item and index lists instead of its siblings.
    static constexpr const char* ItemAndIndexes = "ItemAndIndexes";
    // The node title of a parameter-set list, whose values are positions from 1.
    static constexpr const char* ParameterSetListTitle = "PSetList";
    // A list file is read only up to this size: it is a short list of names, not a document.
    static constexpr qint64 MaxListFileBytes = 1024 * 1024;

    explicit WDropList(QQuickItem* parent = nullptr);

    void destroy() override {}
    /// A query index of 1 or more makes the polls ask with indexes 2 and 0.
    void configure(CAttributes* attributes) override;
    bool process(QString& key, const QString& value) override;
    /// A device reply selects the entry that carries it.
    void setState() override;
    void setTransform(TTransform* transform) override;
    bool hasAttributes() override { return true; }
    void disconnectNodeSignalSlots() override {}

    // --- list sources (each replaces both lists, except the value list) -----------------------------------
    void loadDropList(const QString& text);
    /// Lines of a file beside the control-panel file; anything else (absolute, outside the folder, not a
    /// regular file, too large, unreadable) gives an empty list and a warning.
    void loadDropFile(const QString& name);
    void loadItemAndIndexList();
    void loadDropNode();
    void loadDropGroup();
    void loadItemList();
    void loadSourceList();
    /// Values only: each section read as an integer; a list holding 0 is counted from 1 instead.
    void loadIndexList(const QString& text);
    void setAlign(const QString& value);

    QStringList getItemList() const { return m_itemList; }
    QList<int> getValueList() const { return m_valueList; }
    int getCurrentIndex() const { return m_currentIndex; }
    /// Entries that have both a text and a value.
    int entryCount() const;
    QObject* getPopup() const { return m_pPopup.data(); }

public slots:
    /// The user chose an entry: its value is sent (unless it is the one shown, except on a parameter-set list).
    void outputCurrentIndex(int index) override;
    /// The item made the pop-up: the list takes it as its own, fills it, makes it modal and connects it.
    void popupList(QObject* popup);
    /// The pop-up reports a choice, or -1 when cancelled; either way it closes.
    void listSelect(int index);

private:
    bool isParameterSetList() const;
    void setEntries(const QStringList& items, const QList<int>& values);
    /// Comma-separated texts up to the first empty section, valued from 1.
    void loadSections(const QString& text);

    int m_currentIndex = -1;
    QList<int> m_valueList;
    QStringList m_itemList;
    // A child of this list; guarded, since after a choice it is deleted later while the list lives on.
    QPointer<QObject> m_pPopup;
    int m_queryIndex = -1;
};
