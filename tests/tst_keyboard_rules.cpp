// The keyboard's rules without a window system: each row is a road a user takes under a named desktop, written as the
// events the program reads in their order and what the rules answer to each. tst_keyboard drives the same roads end
// to end on an X server, with real window managers.
//
// A road is steps separated by ";", each "EVENT => ANSWER":
//   maps HOLDER                    the top box maps with the keyboard at HOLDER      => takes | waits
//   managed BOX TIME [holds] [now=HOLDER]
//                                  the window manager took BOX on at TIME            => again | -
//   shown BOX HOLDER               BOX is shown, the keyboard at HOLDER             (no answer)
//   press|key|alt|release AT [holds] [now=HOLDER]
//                                  the user's input at the box or another window     => deliver | deliver+ask | drop |
//                                                                                       drop+ask | to-box
//   offer BOX TIME [holds]         the window manager offers BOX the keyboard         => take | ignore
//   moved none|box|other asked|unasked [now=HOLDER]
//                                  the keyboard's move, as the program reads it       => nothing | bring-back | ask
// HOLDER is program, nobody or elsewhere (where the X server says the keyboard is when the rules ask); "holds": the
// box holds the keyboard. A step whose answer needs no HOLDER must not ask for one: asking the X server is a round trip.
#include "UKeyboardRules.h"

#include <QtTest>

namespace {

using Rules = UKeyboardRules;

// Serves both the roads and the windowWent rows. The match is on the exact word, so a misspelt or
// absent holder stops the run at qFatal instead of being played as some real holder.
Rules::Holder holderNamed(const QString& name)
{
    if (name == QLatin1String("program"))
        return Rules::Holder::Program;
    if (name == QLatin1String("nobody"))
        return Rules::Holder::Nobody;
    if (name == QLatin1String("elsewhere"))
        return Rules::Holder::Elsewhere;
    // qFatal ends the process, which is why no value is returned after it.
    qFatal("no holder named %s", qPrintable(name));
}

// Turns an answer of the rules into the word the roads use, so that play can compare plain text.
// The words here and those after "=>" in the rows must stay the same. The switch has no default,
// which lets a compiler warn when an enumerator has no case.
QString named(Rules::Then then)
{
    switch (then) {
    case Rules::Then::Deliver:
        return QStringLiteral("deliver");
    case Rules::Then::DeliverAndAsk:
        return QStringLiteral("deliver+ask");
    case Rules::Then::Drop:
        return QStringLiteral("drop");
    case Rules::Then::DropAndAsk:
        return QStringLiteral("drop+ask");
    case Rules::Then::ToTheBox:
        return QStringLiteral("to-box");
    }
    // Reached only by a value outside the cases above. The empty text then differs from any answer
    // a row expects, and play reports "no answer".
    return {};
}

// The same translation for the answers to a move of the keyboard. The overload is picked by the
// type the rules return, so input and moved can both be wrapped in named().
QString named(Rules::Arrival arrival)
{
    switch (arrival) {
    case Rules::Arrival::Nothing:
        return QStringLiteral("nothing");
    case Rules::Arrival::BringBackItsWindow:
        return QStringLiteral("bring-back");
    case Rules::Arrival::AskForTheBox:
        return QStringLiteral("ask");
    }
    return {};
}

// Plays road on a fresh set of the boxes' rules; the first step whose answer differs, or "".
QString play(const QString& road)
{
    // One object lives through the whole road: what an earlier step left in it decides later
    // answers. "key other" is answered "to-box" or "drop" according to the moves played before it.
    Rules::Boxes boxes;
    const QStringList steps = road.split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (int i = 0; i < steps.size(); ++i) {
        const QString step = steps[i].trimmed();
        const QString event = step.section(QStringLiteral("=>"), 0, 0).trimmed();
        // A step without "=>" yields an empty expectation, which suits "shown" as it leaves the
        // answer empty. Any other event with its answer forgotten fails, because its real answer
        // is not empty.
        const QString expected = step.section(QStringLiteral("=>"), 1).trimmed();
        QStringList words = event.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // "now=HOLDER": where the keyboard is when the rules ask; unset, asking is a fault of the rules.
        std::optional<Rules::Holder> at;
        // Both the holder and this flag start anew at each step, so a "now=" covers its own step
        // and does not excuse a question asked in the next one.
        bool asked = false;
        // Takes "now=" out of the words so that the others keep their places: "managed 1 100
        // now=program" becomes managed, 1, 100. erase() already returns the following word, so the
        // iterator moves on only in the other branch.
        for (auto word = words.begin(); word != words.end();) {
            if (word->startsWith(QLatin1String("now="))) {
                at = holderNamed(word->mid(4));
                word = words.erase(word);
            } else {
                ++word;
            }
        }
        // Handed to the rules as their way to ask where the keyboard is. It notes the question
        // and, where the row gave no holder, answers Program so that the rule can finish; the
        // check after the step then reports the question.
        const auto now = [&] {
            asked = true;
            return at.value_or(Rules::Holder::Program);
        };
        const bool holds = words.contains(QStringLiteral("holds"));
        QString answer;
        // value() gives an empty string for a word that is not there, where indexing would run
        // past the end. Steps with fewer words, such as "moved none", rely on this.
        const QString& kind = words.value(0);
        if (kind == QLatin1String("maps")) {
            answer = boxes.takesTheKeyboardAsItMaps(holderNamed(words.value(1))) ? QStringLiteral("takes")
                                                                                   : QStringLiteral("waits");
        } else if (kind == QLatin1String("managed")) {
            // The times are read as unsigned because the X clock uses all 32 bits: 4294967000,
            // used in a row below, would not fit a signed int.
            answer = boxes.managed(words.value(1).toUInt(), words.value(2).toUInt(), holds, now) ? QStringLiteral("again")
                                                                                                 : QStringLiteral("-");
        } else if (kind == QLatin1String("shown")) {
            // Nothing is put in answer here: showing a box only sets the state that the following
            // steps are judged by.
            boxes.shown(words.value(1).toUInt(), holderNamed(words.value(2)));
        } else if (kind == QLatin1String("offer")) {
            // An offer is judged by its time and by whether the box holds the keyboard. No way to
            // ask is passed, so a "now=" in such a step would have no effect.
            answer = boxes.takesOffer(words.value(1).toUInt(), words.value(2).toUInt(), holds) ? QStringLiteral("take")
                                                                                              : QStringLiteral("ignore");
        } else if (kind == QLatin1String("moved")) {
            const QString& to = words.value(1);
            // Every word but "none" and "box" means another window, so a new destination needs a
            // branch of its own here.
            const auto where = to == QLatin1String("none")  ? Rules::MovedTo::NoWindow
                               : to == QLatin1String("box") ? Rules::MovedTo::TheBox
                                                            : Rules::MovedTo::AnotherWindow;
            // "moved none" has no third word; it then counts as unasked.
            answer = named(boxes.moved(where, words.value(2) == QLatin1String("asked"), now));
        } else {
            // The last branch takes every kind not named before it, the word "other" included, as
            // Input::Other. A new kind of event must be added to the chain above, or it would be
            // played as a wheel or a close.
            const auto input = kind == QLatin1String("press")   ? Rules::Input::Press
                               : kind == QLatin1String("key")   ? Rules::Input::Key
                               : kind == QLatin1String("alt")   ? Rules::Input::Modifier
                               : kind == QLatin1String("release") ? Rules::Input::Release
                                                                  : Rules::Input::Other;
            const auto where = words.value(1) == QLatin1String("box") ? Rules::At::TheBox : Rules::At::AnotherWindow;
            answer = named(boxes.input(input, where, holds, now));
        }
        // The road ends at its first wrong answer, since the state after it no longer matches what
        // the row describes. Steps are counted from 1 in the message.
        if (answer != expected)
            return QStringLiteral("step %1 (%2): %3").arg(i + 1).arg(step, answer.isEmpty() ? "no answer" : answer);
        // Checked after the answer, so a wrong answer is reported first. The check goes one way:
        // asking without "now=" is a fault, while a "now=" that the rules did not use passes.
        if (asked && !at)
            return QStringLiteral("step %1 (%2): asked the X server where the keyboard is").arg(i + 1).arg(step);
    }
    // An empty text means that the whole road was answered as written.
    return {};
}

} // namespace

// Each test slot is paired with a _data slot of the same name, and Qt Test runs it once per row.
// Every run builds its own rules objects, so rows can be added, moved or run alone without
// touching the others.
class TestKeyboardRules : public QObject
{
    Q_OBJECT
private slots:
    // The row names are for the reader alone: the desktop named before the colon is not passed to
    // the rules. Whatever sets one desktop apart has to be written into the steps.
    void boxes_data()
    {
        QTest::addColumn<QString>("road");
        // A box shown while the user is at the program.
        QTest::newRow("openbox: a box at the program takes the keyboard as it maps, and the keys typed meanwhile")
            << "shown 1 program; managed 1 100 => -; maps program => takes; key other => to-box; release other => to-box";
        // Here the box maps first, so its request may have come too early for the window manager.
        // As the keyboard is still at the program when the box is taken on, the request is made
        // again.
        QTest::newRow("fluxbox: the box maps before the window manager took it on: it asks again then")
            << "shown 1 program; maps program => takes; managed 1 100 now=program => again; moved box asked => bring-back";
        // The steps of the row before, with only the holder changed. Asking again now would pull
        // the keyboard away from the program the user went to.
        QTest::newRow("fluxbox: taken on after the user left: it asks no more")
            << "shown 1 program; maps program => takes; managed 1 100 now=elsewhere => -";
        // "holds" settles the matter by itself. There is no "now=", so the row also fails if the
        // rules ask the X server here.
        QTest::newRow("openbox: taken on once the box holds the keyboard: nothing more")
            << "shown 1 program; maps program => takes; managed 1 100 holds => -";
        QTest::newRow("a box that waits asks nothing as it is taken on")
            << "shown 1 elsewhere; maps elsewhere => waits; managed 1 100 => -";
        // Any move read after the box mapped closes its request, so being taken on later neither
        // repeats it nor asks where the keyboard is.
        QTest::newRow("the keyboard moved before the box was taken on: nothing more")
            << "shown 1 program; maps program => takes; moved other asked => nothing; managed 1 100 => -";
        // Being at the program when the box was begun is not enough: the holder at the moment of
        // mapping counts too.
        QTest::newRow("fluxbox: the user leaves after the box was begun, before it maps: it waits")
            << "shown 1 program; maps elsewhere => waits; key other now=elsewhere => drop";
        // The holders at "shown" and "maps" are those of the next row, yet the box waits. The
        // difference is the move between them: one the program asked for itself does not show that
        // the user came back.
        QTest::newRow("openbox: the window manager's late answer to the program's own request, as the box maps")
            << "shown 1 elsewhere; moved other asked => nothing; maps program => waits; key other now=program => drop+ask";
        // An unasked move, confirmed by the X server's answer, does count as the user's return, so
        // the box may take the keyboard when it maps.
        QTest::newRow("icewm: the user came back before the box mapped")
            << "shown 1 elsewhere; moved other unasked now=program => ask; maps program => takes";
        // Nobody holding the keyboard is treated like elsewhere here, not like the program.
        QTest::newRow("none: the box maps while no window holds the keyboard: it waits")
            << "shown 1 nobody; maps nobody => waits";
        // A box that waits, and the user's roads back.
        QTest::newRow("openbox: back by Alt+Tab to the main window, the first key answers the box")
            << "shown 1 elsewhere; managed 1 100 => -; maps elsewhere => waits; moved other unasked now=program => ask;"
               "key other => to-box";
        // The first press asks for the box; the second is dropped without asking again, as the
        // request is still open. Since a press came first, the move that answers it lets the next
        // key through to the box.
        QTest::newRow("icewm: back by a click on the main window")
            << "shown 1 elsewhere; maps elsewhere => waits; press other => drop+ask; press other => drop;"
               "moved other asked => nothing; key other => to-box";
        // Input at the box itself is delivered even while it waits. Only the first press also asks
        // for the keyboard, and once the box holds it there is nothing left to ask.
        QTest::newRow("xfwm4: back by a click on the box, which waits without the keyboard")
            << "shown 1 elsewhere; maps elsewhere => waits; press box => deliver+ask; press box => deliver;"
               "moved box asked => bring-back; press box holds => deliver";
        // An unasked move to the box is enough to bring its window back, with no question to the X
        // server.
        QTest::newRow("fluxbox: back by the task bar to a box whose window is minimised")
            << "shown 1 elsewhere; maps elsewhere => waits; moved box unasked => bring-back";
        // 1200 is later than the 1000 at which the box was taken on, so the offer is the user's
        // doing. Taking it also ends the waiting: the next key goes to the box without a question.
        QTest::newRow("openbox: the window manager's switch to the box offers it the keyboard")
            << "shown 1 elsewhere; managed 1 1000 => -; maps elsewhere => waits; offer 1 1200 => take; key other => to-box";
        // What is not the user's coming.
        QTest::newRow("openbox: the window manager offers the keyboard as it maps, with an earlier time")
            << "shown 1 elsewhere; managed 1 1000 => -; maps elsewhere => waits; offer 1 900 => ignore; offer 1 1000 => ignore;"
               "key other now=elsewhere => drop";
        // With no time of taking on to compare with, an offer cannot be told from the window
        // manager's own, and it is ignored.
        QTest::newRow("openbox: an offer before the window manager took the box on")
            << "shown 1 elsewhere; maps elsewhere => waits; offer 1 500 => ignore";
        // 20 is later than 10 and would be taken, were it not that the box has the keyboard
        // already.
        QTest::newRow("icewm: an offer to a box that holds the keyboard already")
            << "shown 1 program; managed 1 10 => -; maps program => takes; offer 1 20 holds => ignore";
        // In 32-bit arithmetic 100 lies 396 milliseconds after 4294967000, so the offer is later
        // although its number is smaller.
        QTest::newRow("openbox: the X clock wrapped between the box's taking on and the offer")
            << "shown 1 elsewhere; managed 1 4294967000 => -; maps elsewhere => waits; offer 1 100 => take";
        // An offer at the very time of taking on is ignored for a box that only waits, as in the
        // row with 1000 and 1000. This box has a request open, so the offer answers it and is
        // taken.
        QTest::newRow("fluxbox: the box asked as it mapped, and the offer comes with the time it was taken on")
            << "shown 1 program; maps program => takes; managed 1 100 now=program => again; offer 1 100 => take";
        // The move closed the box's request, so the offer is judged by its time again, and 90 is
        // before 100.
        QTest::newRow("openbox: an offer with an earlier time, the box's request answered by a move since")
            << "shown 1 program; managed 1 100 => -; maps program => takes; moved none => nothing; offer 1 90 => ignore";
        // 20 would be later than the 10 of the first showing. It is ignored because showing the
        // box again clears that time.
        QTest::newRow("a box shown again forgets when it was taken on")
            << "shown 1 elsewhere; managed 1 10 => -; shown 1 elsewhere; maps elsewhere => waits; offer 1 20 => ignore";
        // A modifier alone is dropped without a question, since it may be the start of a switch
        // away. The ordinary key after it does ask, and finds the user still here.
        QTest::newRow("openbox: the Alt of an Alt+Tab read late, the keyboard still here")
            << "shown 1 elsewhere; maps elsewhere => waits; alt other => drop; key other now=program => drop+ask";
        // A key answered with elsewhere opens no request, so the second key may ask the X server
        // again.
        QTest::newRow("fluxbox: a key read late, typed before the user went")
            << "shown 1 elsewhere; maps elsewhere => waits; key other now=elsewhere => drop; key other now=elsewhere => drop";
        // The second key has no "now=": while a request is open the rules must not even ask where
        // the keyboard is. The move to no window closes the request, and the third key starts
        // over.
        QTest::newRow("openbox: keys at the program ask once until the keyboard moves")
            << "shown 1 elsewhere; maps elsewhere => waits; key other now=program => drop+ask; key other => drop;"
               "moved none => nothing; key other now=program => drop+ask";
        // Unlike the road with a click on the main window, no press came before this move, so it
        // proves nothing and the key stays dropped.
        QTest::newRow("openbox: the late answer to the program's own request is not the user")
            << "shown 1 elsewhere; maps elsewhere => waits; moved other asked => nothing; key other now=elsewhere => drop";
        // An unasked move alone is not trusted, as it may be read late: the X server's present
        // answer decides.
        QTest::newRow("icewm: a keyboard that came and went while the program was busy")
            << "shown 1 elsewhere; maps elsewhere => waits; moved other unasked now=elsewhere => nothing;"
               "key other now=elsewhere => drop";
        // The return noted by the first move is undone by the second. Without that, the key would
        // go to the box as it does in the Alt+Tab road.
        QTest::newRow("openbox: the user came back, then went again: the keys stay there")
            << "shown 1 elsewhere; maps elsewhere => waits; moved other unasked now=program => ask; moved none => nothing;"
               "key other now=elsewhere => drop";
        // In "other other" the first word is the kind of input and the second the place. Neither
        // step may ask the X server.
        QTest::newRow("moves, wheels and closes at another window are dropped, and ask nothing")
            << "shown 1 elsewhere; maps elsewhere => waits; other other => drop; other box => deliver";
        // Two boxes.
        QTest::newRow("openbox: a second box over one the user is at takes the keyboard as it maps")
            << "shown 1 program; maps program => takes; shown 2 program; maps program => takes; press box holds => deliver";
        // The press still asks after the second box is shown, so a new box does not make the user
        // count as being back.
        QTest::newRow("fluxbox: a second box over one that waits waits too")
            << "shown 1 elsewhere; maps elsewhere => waits; shown 2 elsewhere; maps elsewhere => waits; press other => drop+ask";
    }
    void boxes()
    {
        QFETCH(QString, road);
        const QString fault = play(road);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }

    // Another program holding the keyboard: the X server's reports of moves at the program's windows, in the order the
    // program reads them ("in"/"out" and the mode), then where the rules take the keyboard to be while the X server
    // names focus as its holder, and which report let go of a hold at the window the holder brought the keyboard to
    // (its number, counted from 1; 0 for none).
    void heldElsewhere_data()
    {
        QTest::addColumn<QString>("reports");
        QTest::addColumn<Rules::Holder>("focus");
        QTest::addColumn<Rules::Holder>("holder");
        QTest::addColumn<int>("letGoHere");
        const auto program = Rules::Holder::Program, nobody = Rules::Holder::Nobody,
                   elsewhere = Rules::Holder::Elsewhere;
        // With no reports the X server's word is passed on unchanged.
        QTest::newRow("nothing read") << "" << program << program << 0;
        // The keyboard was grabbed away and no report says that a window of the program's got it.
        // The X server still names the program, but the answer must be elsewhere.
        QTest::newRow("xfwm4: Alt+Tab pressed at the program, its switch under way") << "out grab" << program
                                                                                     << elsewhere << 0;
        // The "in grab" that follows shows that the hold is the program's own, so the keyboard
        // still counts as here.
        QTest::newRow("a menu of the program's takes the keyboard to itself") << "out grab; in grab" << program
                                                                             << program << 0;
        QTest::newRow("the menu closed") << "out grab; in grab; out ungrab; in ungrab" << program << program << 0;
        QTest::newRow("the program's menu, the keyboard moved between its windows while it holds it")
            << "out grab; in grab; out while; in while" << program << program << 0;
        // The hold ends here, but the holder had not brought the keyboard to this window: no "in
        // while" came before, so no report counts as letting go here.
        QTest::newRow("xfwm4: the switch let go, the keyboard still here") << "out grab; in ungrab" << program
                                                                          << program << 0;
        QTest::newRow("xfwm4: the switch let go and moved the keyboard away") << "out grab; in ungrab; out normal"
                                                                              << elsewhere << elsewhere << 0;
        QTest::newRow("fluxbox: its switch moved the keyboard away while it held it") << "out grab; out while"
                                                                                      << elsewhere << elsewhere << 0;
        // Back at the program's window, but with no "ungrab" yet: the holder stays elsewhere until
        // the switch lets go.
        QTest::newRow("fluxbox: back by its switch, which holds the keyboard still") << "out while; in while"
                                                                                     << program << elsewhere << 0;
        // "in while" followed by "in ungrab" is the pattern that counts as let go here, and it is
        // the second report that completes it.
        QTest::newRow("fluxbox: back by its switch, let go here") << "in while; in ungrab" << program << program << 2;
        // The first "in ungrab", report 2, follows a plain grab and does not count. Only report 6
        // comes after an "in while".
        QTest::newRow("fluxbox: left by its switch and back by it")
            << "out grab; in ungrab; out grab; out while; in while; in ungrab" << program << program << 6;
        // The "out while" cancels the arrival before it, so the later "in ungrab" is not a letting
        // go at this window.
        QTest::newRow("a switch that passed the program's window by") << "in while; out while; in ungrab" << program
                                                                      << program << 0;
        // A normal move in proves that the hold is over, although no "ungrab" was read.
        QTest::newRow("a plain move in after a hold let go elsewhere") << "out grab; out while; in normal" << program
                                                                      << program << 0;
        // A hold does not turn nobody into elsewhere.
        QTest::newRow("held, the keyboard with no window") << "out grab" << nobody << nobody << 0;
    }
    // Feeds the reports one by one to a fresh HeldElsewhere, then asks it once for the holder. The
    // order matters, as the same "in ungrab" is judged by the reports before it.
    void heldElsewhere()
    {
        QFETCH(QString, reports);
        QFETCH(Rules::Holder, focus);
        QFETCH(Rules::Holder, holder);
        QFETCH(int, letGoHere);
        Rules::HeldElsewhere held;
        int letGo = 0;
        const QStringList all = reports.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (int i = 0; i < all.size(); ++i) {
            const QStringList words = all[i].split(QLatin1Char(' '), Qt::SkipEmptyParts);
            const QString& mode = words.value(1);
            const bool here = held.reported(words.value(0) == QLatin1String("in"),
                                            mode == QLatin1String("grab")     ? Rules::Report::Grab
                                            : mode == QLatin1String("ungrab") ? Rules::Report::Ungrab
                                            : mode == QLatin1String("while")  ? Rules::Report::WhileGrabbed
                                                                              : Rules::Report::Normal);
            if (here) {
                // A row may let go here once at most. A second time fails at once and names both
                // reports, where keeping just the last number would hide the first.
                QVERIFY2(!letGo, qPrintable(QStringLiteral("let go here at reports %1 and %2").arg(letGo).arg(i + 1)));
                letGo = i + 1;
            }
        }
        QCOMPARE(letGo, letGoHere);
        QCOMPARE(held.holder(focus), holder);
    }

    // In these rows the program's own hold always allows the move. With no holder it is allowed
    // only where no window manager places the keyboard, and with another program holding it only
    // after a click and without a window manager.
    void handOnMoves_data()
    {
        QTest::addColumn<Rules::Holder>("now");
        QTest::addColumn<bool>("managerActivates");
        QTest::addColumn<bool>("clicked");
        QTest::addColumn<bool>("moves");
        const auto program = Rules::Holder::Program, nobody = Rules::Holder::Nobody,
                   elsewhere = Rules::Holder::Elsewhere;
        QTest::newRow("the program holds it, under a window manager") << program << true << false << true;
        QTest::newRow("the program holds it, without one") << program << false << false << true;
        QTest::newRow("no window holds it, without a window manager") << nobody << false << false << true;
        QTest::newRow("no window holds it, a window manager places it") << nobody << true << false << false;
        QTest::newRow("another program holds it") << elsewhere << false << false << false;
        QTest::newRow("another program holds it, under a window manager") << elsewhere << true << false << false;
        QTest::newRow("a click on the panel, without a window manager") << elsewhere << false << true << true;
        // The click alone does not allow the move under a window manager: its answer is still to
        // come. The next row is the same click once that answer has given the program the
        // keyboard.
        QTest::newRow("a click on the panel read before the window manager's answer") << elsewhere << true << true
                                                                                     << false;
        QTest::newRow("a click on the panel, the window manager gave the window the keyboard")
            << program << true << true << true;
    }
    void handOnMoves()
    {
        QFETCH(Rules::Holder, now);
        QFETCH(bool, managerActivates);
        QFETCH(bool, clicked);
        QFETCH(bool, moves);
        QCOMPARE(Rules::handOnMoves(now, managerActivates, clicked), moves);
    }

    // The times a move of the program's own tries. xfwm4 stamps a pager's switch with the last event it saw itself:
    // a move stamped later than that (the key that closed a dialog, which went to the program alone) would have the
    // X server refuse the switch, and the keyboard would stay with the program.
    void moveTimes_data()
    {
        // The first flag chooses between two ways of building the list. Under a window manager it
        // comes from managerSaw and lastPress; without one it comes from latestRead. The expected
        // times are in the order they are to be tried.
        QTest::addColumn<bool>("managerActivates");
        QTest::addColumn<uint>("managerSaw");
        QTest::addColumn<uint>("lastPress");
        QTest::addColumn<uint>("latestRead");
        QTest::addColumn<QList<uint>>("times");
        // The press, 0x1eef72, is before 0x1eef79, so one time is left. The later 0x1eef80 must
        // not appear: it is the stamp that would make the X server refuse the switch.
        QTest::newRow("xfwm4: a dialog closed with a key after the window manager wrote the root window last")
            << true << 0x1eef79u << 0x1eef72u << 0x1eef80u << QList<uint>{0x1eef79u};
        // The press is 6 milliseconds later than what the window manager saw, so it is added as a
        // second try, after the earlier time.
        QTest::newRow("xfwm4: a key at the window itself, after the root window's last change")
            << true << 0x1eef81u << 0x1eef87u << 0x1eef87u << QList<uint>{0x1eef81u, 0x1eef87u};
        // A press must be strictly later to be added; an equal one would only repeat the same try.
        QTest::newRow("a press at the same time as the root window's change") << true << 500u << 500u << 600u
                                                                             << QList<uint>{500u};
        // 5 is 21 milliseconds after 0xfffffff0 across the wrap. A plain comparison of the numbers
        // would drop the press.
        QTest::newRow("the X clock wrapped between the root window's change and the press")
            << true << 0xfffffff0u << 5u << 5u << QList<uint>{0xfffffff0u, 5u};
        // 0 stands for nothing read and is left out of the list; it is not tried as a time.
        QTest::newRow("nothing of the root window read yet, a press") << true << 0u << 300u << 300u
                                                                       << QList<uint>{300u};
        // An empty list means that there is no time to move with yet.
        QTest::newRow("nothing read at all: it waits for a mark of its own") << true << 0u << 0u << 0u
                                                                              << QList<uint>{};
        // Here 0 is a real entry, X's "now", and it comes last. The window manager's time and the
        // press play no part.
        QTest::newRow("no window manager: as Qt stamps its own, then X's now")
            << false << 0x1eef79u << 0x1eef87u << 0x1eef90u << QList<uint>{0x1eef90u, 0u};
        QTest::newRow("no window manager, nothing read: X's now") << false << 0u << 0u << 0u << QList<uint>{0u};
    }
    void moveTimes()
    {
        QFETCH(bool, managerActivates);
        QFETCH(uint, managerSaw);
        QFETCH(uint, lastPress);
        QFETCH(uint, latestRead);
        QFETCH(QList<uint>, times);
        const std::vector<Rules::Time> tried = Rules::moveTimes(managerActivates, managerSaw, lastPress, latestRead);
        // The vector is copied into a list to match the column's type. The comparison covers
        // length and order as well as the values.
        QCOMPARE(QList<uint>(tried.begin(), tried.end()), times);
    }

    // The X clock is a 32-bit count of milliseconds that wraps, so "later" means less than half
    // the range ahead, and not simply a larger number.
    void later_data()
    {
        QTest::addColumn<uint>("a");
        QTest::addColumn<uint>("b");
        QTest::addColumn<bool>("later");
        QTest::newRow("one millisecond on") << 101u << 100u << true;
        QTest::newRow("the same time") << 100u << 100u << false;
        QTest::newRow("one before") << 99u << 100u << false;
        // From 0xfffffff0 to 5 is 21 steps forward through zero.
        QTest::newRow("past the wrap") << 5u << 0xfffffff0u << true;
        QTest::newRow("just under half the range ahead") << 0x7fffffffu << 0u << true;
        // 0x7fffffff ahead is the last distance that counts as later; one more and the time is
        // taken as past.
        QTest::newRow("half the range ahead is behind") << 0x80000000u << 0u << false;
    }
    void later()
    {
        QFETCH(uint, a);
        QFETCH(uint, b);
        QFETCH(bool, later);
        QCOMPARE(Rules::later(a, b), later);
    }

    // The keys are the ones that do nothing by themselves, against some that act. Tab belongs to
    // the second group although it is part of Alt+Tab.
    void modifiers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("alone");
        QTest::newRow("Alt") << int(Qt::Key_Alt) << true;
        QTest::newRow("AltGr") << int(Qt::Key_AltGr) << true;
        QTest::newRow("Meta") << int(Qt::Key_Meta) << true;
        QTest::newRow("Super") << int(Qt::Key_Super_L) << true;
        QTest::newRow("Shift") << int(Qt::Key_Shift) << true;
        QTest::newRow("Control") << int(Qt::Key_Control) << true;
        QTest::newRow("Tab") << int(Qt::Key_Tab) << false;
        QTest::newRow("Return") << int(Qt::Key_Return) << false;
        QTest::newRow("Escape") << int(Qt::Key_Escape) << false;
        QTest::newRow("a letter") << int(Qt::Key_A) << false;
    }
    void modifiers()
    {
        QFETCH(int, key);
        QFETCH(bool, alone);
        QCOMPARE(Rules::isModifierAlone(key), alone);
    }

    // The main window: where a key that reached the window itself goes.
    void keyAtTheWindow_data()
    {
        QTest::addColumn<bool>("modifierAlone");
        QTest::addColumn<bool>("hasPanel");
        QTest::addColumn<bool>("popupOpen");
        QTest::addColumn<bool>("menuBarNavigates");
        QTest::addColumn<bool>("panels");
        // The one row where the key goes to the panel. Each row below changes a single condition
        // of it, so a failure points to the condition that the rule missed.
        QTest::newRow("after a click on the tool bar") << false << true << false << false << true;
        QTest::newRow("Alt alone starts the menu bar's navigation") << true << true << false << false << false;
        QTest::newRow("a menu is open") << false << true << true << false << false;
        QTest::newRow("the menu bar navigates") << false << true << false << true << false;
        QTest::newRow("no design open") << false << false << false << false << false;
    }
    void keyAtTheWindow()
    {
        QFETCH(bool, modifierAlone);
        QFETCH(bool, hasPanel);
        QFETCH(bool, popupOpen);
        QFETCH(bool, menuBarNavigates);
        QFETCH(bool, panels);
        Rules::Window window;
        window.hasPanel = hasPanel;
        window.popupOpen = popupOpen;
        window.menuBarNavigates = menuBarNavigates;
        QCOMPARE(Rules::MainWindow::keyIsThePanels(modifierAlone, window), panels);
    }

    // The main window: where a window of the program's that went leaves the keyboard.
    void windowWent_data()
    {
        // The rows also fix which condition wins: a waiting box comes before an open dialog, a
        // dialog before the panel, and a keyboard that is elsewhere is left there.
        QTest::addColumn<bool>("held");
        QTest::addColumn<bool>("panelShown");
        QTest::addColumn<bool>("boxWaits");
        QTest::addColumn<bool>("dialogOpen");
        QTest::addColumn<QString>("now"); // "" when it must not be asked
        QTest::addColumn<int>("leavesTo");
        // The places are carried as plain ints, so a failed comparison shows numbers: look them up
        // in LeavesTo.
        const int whereItIs = int(Rules::LeavesTo::WhereItIs), box = int(Rules::LeavesTo::TheBox),
                  dialog = int(Rules::LeavesTo::TheDialog), panel = int(Rules::LeavesTo::ThePanel);
        QTest::newRow("a menu closed with Escape") << true << true << false << false << "program" << panel;
        // Nobody holding the keyboard counts like the program here: the window that went left it
        // to no one, so the panel gets it.
        QTest::newRow("the Send dialog closed, no window manager") << true << true << false << false << "nobody"
                                                                   << panel;
        QTest::newRow("a box over the Open dialog answered") << true << true << false << true << "program" << dialog;
        QTest::newRow("a dialog closed while a box waits") << true << true << true << true << "program" << box;
        // The window did hold the keyboard, but the user has since moved on. Handing it to the
        // panel would take it from the other program.
        QTest::newRow("a dialog closed after the user went elsewhere (read late)")
            << true << true << false << false << "elsewhere" << whereItIs;
        // Neither this row nor the next gives a holder: the answer is settled beforehand, and
        // asking the X server would be a wasted round trip.
        QTest::newRow("a window that did not hold the keyboard") << false << true << false << false << "" << whereItIs;
        QTest::newRow("no panel on the screen") << true << false << false << false << "" << whereItIs;
    }
    void windowWent()
    {
        QFETCH(bool, held);
        QFETCH(bool, panelShown);
        QFETCH(bool, boxWaits);
        QFETCH(bool, dialogOpen);
        QFETCH(QString, now);
        QFETCH(int, leavesTo);
        Rules::Window window;
        // Both fields are set from one column, so no row tells a panel that exists from one that
        // is shown.
        window.hasPanel = window.panelShown = panelShown;
        window.boxWaits = boxWaits;
        window.dialogOpen = dialogOpen;
        bool asked = false;
        // Works like the question in play(): it notes that it was asked and still answers, so that
        // the rule returns and the check below can report it.
        const auto holder = [&] {
            asked = true;
            return now.isEmpty() ? Rules::Holder::Program : holderNamed(now);
        };
        QCOMPARE(int(Rules::MainWindow::went(held, window, holder)), leavesTo);
        QVERIFY2(!asked || !now.isEmpty(), "asked the X server where the keyboard is");
    }

    // The main window: a window manager's keyboard that arrives at the window itself after the user clicked the panel,
    // and a click on the panel while the window itself holds the keyboard.
    void panelClickedLast_data()
    {
        QTest::addColumn<bool>("onThePanel");
        QTest::addColumn<bool>("onX");
        QTest::addColumn<bool>("boxWaits");
        QTest::addColumn<bool>("dialogOpen");
        QTest::addColumn<bool>("popupOpen");
        QTest::addColumn<bool>("toThePanel");
        // The row that hands the keyboard on. Each of the others changes one condition of it, and
        // one is enough to stop the hand-on.
        QTest::newRow("openbox: the window manager's late answer to a click on the panel")
            << true << true << false << false << false << true;
        QTest::newRow("the last click was on the tool bar") << false << true << false << false << false << false;
        QTest::newRow("offscreen: no window manager stands between") << true << false << false << false << false
                                                                     << false;
        QTest::newRow("a box waits") << true << true << true << false << false << false;
        QTest::newRow("a dialog is open") << true << true << false << true << false << false;
        QTest::newRow("a menu is open") << true << true << false << false << true << false;
    }
    void panelClickedLast()
    {
        QFETCH(bool, onThePanel);
        QFETCH(bool, onX);
        QFETCH(bool, boxWaits);
        QFETCH(bool, dialogOpen);
        QFETCH(bool, popupOpen);
        QFETCH(bool, toThePanel);
        Rules::Window window;
        window.hasPanel = window.panelShown = true;
        window.onX = onX;
        window.boxWaits = boxWaits;
        window.dialogOpen = dialogOpen;
        window.popupOpen = popupOpen;
        // This object remembers where the last press was, so the checks below depend on their
        // order: first with no press, then after one.
        Rules::MainWindow rules;
        // Must come before pressed(): with no click yet, a keyboard arriving at the window has no
        // reason to go to the panel, whatever the row says.
        QVERIFY2(!rules.arrivalGoesToThePanel(window), "before any click");
        // Keys that reached the window itself wait for the panel, clicked or not.
        QCOMPARE(rules.arrivalGoesToThePanel(window, true), onX && !boxWaits && !dialogOpen && !popupOpen);
        rules.pressed(onThePanel);
        // Asked without the second argument, so the remembered press alone can send the keyboard
        // to the panel.
        QCOMPARE(rules.arrivalGoesToThePanel(window), toThePanel);
        // The click itself: on X the program gives the panel the keyboard, unless it has it.
        QCOMPARE(Rules::MainWindow::pressHandsOnToThePanel(onThePanel, false, window), onThePanel && onX);
        // A panel that has the keyboard already gets no second hand-on, in any row. The check
        // before this one does not look at boxes, dialogs or menus: a press is judged by its place
        // and the platform alone.
        QVERIFY(!Rules::MainWindow::pressHandsOnToThePanel(onThePanel, true, window));
    }
};

// Runs the tests without creating an application object, so the rules tested here must not come to
// need one, for instance by reading the focus window from Qt.
QTEST_APPLESS_MAIN(TestKeyboardRules)
#include "tst_keyboard_rules.moc"
