/*
 * Installs a handler that records each request before onRequest runs, and clears it on destruction
 * because the lambda holds this object's pointer.
 */
#include "DialogRecorder.h"

DialogRecorder::DialogRecorder()
{
    UDialogs::setHandler([this](const UDialogs::Request& request) {
        requests << request;
        if (onRequest)
            onRequest(request);
        if (request.kind == UDialogs::Kind::OpenFile)
            return QVariant(openFileAnswer);
        return request.kind == UDialogs::Kind::Question ? QVariant(questionAnswer) : QVariant();
    });
}

DialogRecorder::~DialogRecorder() { UDialogs::clearHandler(); }
