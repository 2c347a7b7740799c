#pragma once

#include "TTransform.h"

// Carries the query and the replies of a room-combining group node through
// the processor protocol unchanged: the node builds the query and reads the
// reply itself, and announces the result with its own signal.
class TPassThrough : public TTransform
{
    Q_OBJECT

public:
    TPassThrough() = default;

    /// The counter rule, and not while the node's last query is still fresh.
    bool isTimeToPoll() override;
    /// The node's query; empty without a node.
    QString getQueryMessage() override;
    void setData(const QString& text) override;
    void getData(QString& text) override;
    /// Hands the reply to the node; no signal here.
    void setReplyData(QString& text) override;
    /// The node's stored reply; empty without a node.
    void getReplyData(QString& text) override;
    QString getTransformType() override;

    using TTransform::getData;
    using TTransform::getReplyData;
    using TTransform::setData;

private:
    QString m_data;
};
