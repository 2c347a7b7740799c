#include "DialogRecorder.h"

DialogRecorder::DialogRecorder()
{
    UDialogs::setHandler([this](const UDialogs::Request& request) {
        requests << request;
        return QVariant();
    });
}

DialogRecorder::~DialogRecorder() { UDialogs::clearHandler(); }
