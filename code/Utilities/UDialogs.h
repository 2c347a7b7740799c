#pragma once

#include <QString>
#include <QVariant>
#include <functional>

class QWidget;

// The one place where the program asks the user something modal: warnings, information, the about box,
// yes/no questions and the open-file dialog. Tests install a handler that records the request and answers it
// without blocking; production code shows the Qt dialog. A box shown while none of the program's windows holds
// the keyboard leaves the keyboard where it is and waits for the user to come back (see run() in UDialogs.cpp).
class UDialogs
{
public:
    enum class Kind { Warning, Information, About, Question, OpenFile };
    /// The answer a question gives when the user just presses Return.
    enum class Answer { Yes, No };

    struct Request
    {
        Kind kind = Kind::Warning;
        QString title;
        QString text;
        QString directory; // open-file dialog only
        QString filter;    // open-file dialog only
        Answer defaultAnswer = Answer::Yes; // question only
    };

    // The handler's answer: a bool for Question, the chosen path (or "") for OpenFile, ignored otherwise.
    using Handler = std::function<QVariant(const Request&)>;

    static void setHandler(Handler handler);
    static void clearHandler();

    static void warning(QWidget* parent, const QString& title, const QString& text);
    static void information(QWidget* parent, const QString& title, const QString& text);
    static void about(QWidget* parent, const QString& title, const QString& text);
    /// Yes or No, asked in a box whose default button (the one Return presses) is defaultAnswer.
    static bool question(QWidget* parent, const QString& title, const QString& text,
                         Answer defaultAnswer = Answer::Yes);
    static QString getOpenFileName(QWidget* parent, const QString& caption, const QString& directory,
                                   const QString& filter);

    /// The box on top of those that wait for the user to come back; null when none waits.
    static QWidget* waitingBox();

private:
    static QVariant dispatch(const Request& request, const std::function<QVariant()>& show);
    static Handler& handler();
};
