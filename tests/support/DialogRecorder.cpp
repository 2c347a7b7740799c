#include "DialogRecorder.h"

DialogRecorder::DialogRecorder()
{
    UDialogs::setHandler([this](const UDialogs::Request& request) {
        requests << request;
        return request.kind == UDialogs::Kind::OpenFile ? QVariant(openFileAnswer) : QVariant();
    });
}

DialogRecorder::~DialogRecorder() { UDialogs::clearHandler(); }
