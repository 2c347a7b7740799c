#pragma once

#include "UDialogs.h"

#include <QList>

#include <functional>

// Stands in for the user while it lives: every modal request of the code under test is recorded instead of
// shown (questions are answered with questionAnswer, "no" by default, file dialogs with openFileAnswer), and
// the real dialogs come back when it goes.
class DialogRecorder
{
public:
    DialogRecorder();
    ~DialogRecorder();
    DialogRecorder(const DialogRecorder&) = delete;
    DialogRecorder& operator=(const DialogRecorder&) = delete;

    QList<UDialogs::Request> requests;
    // Runs at each request, while the box would be up: what a test looks at on the screen behind it.
    std::function<void(const UDialogs::Request&)> onRequest;
    // The file an open-file dialog answers ("" by default: cancelled).
    QString openFileAnswer;
    // The answer to a yes/no question (false by default: no).
    bool questionAnswer = false;
};
