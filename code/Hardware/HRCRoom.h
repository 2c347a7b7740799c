#pragma once

#include "HNode.h"

// One room of a room-combining group. Its room-combining queries are the
// group's: the room passes them on to its parent.
class HRCRoom : public HNode
{
    Q_OBJECT

public:
    HRCRoom();
    ~HRCRoom() override;

    bool isQueryActive() override;
    QString getQueryMessage() override;
    void setQueryResponse(const QString& response) override;
    QString getQueryResponse() override;
    /// "Veltrane": the folder of the generic templates.
    QString getPlatform() override;
    QString getCategory() override;
    /// The only row of the model named after the room's group (its label); null when not exactly one.
    QStandardItem* findCategory(QStandardItemModel* model, QString text) override;
};
