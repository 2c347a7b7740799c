/*
 * Adds request details to the inherited text value. They are stored independently of it: a new
 * reply leaves an earlier error text in place.
 */
#include "TText.h"

QString TText::getTransformType() { return QStringLiteral("Text"); }

void TText::setRequestType(int type) { m_requestType = type; }

int TText::getRequestType() { return m_requestType; }

void TText::setReplyPrefix(const QString& prefix) { m_replyPrefix = prefix; }

QString TText::getReplyPrefix() { return m_replyPrefix; }

void TText::setErrorText(const QString& text) { m_errorText = text; }

QString TText::getErrorText() { return m_errorText; }
