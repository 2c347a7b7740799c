#pragma once

#include "CCanvas.h"
#include "UKeyboardRules.h"

#include <QMainWindow>
#include <QPointer>
#include <QTranslator>

#include <memory>
#include <vector>

class MModel;
class QAction;
class QApplication;
class QKeyEvent;
class QMenu;
class QSettings;
class QSplitter;
class Ui_MainWindow;
class VQmlFrame;

// The one main window: menus, tool bar and, in its central area, the Qt Quick scene of the panels. It owns the
// central model and the canvas record and turns the user's commands into model operations.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    void setApplication(QApplication* application);
    // The bare title, and " - " with the file name of path when path is not empty.
    void setWindowTitle(const QString& path);
    // Closes the design that is open and opens path in its place, showing its first scene. The title names
    // path only when it opened; false (and the bare title) when it was refused.
    bool openDesign(const QString& path);
    void updateViews();
    void cancelModalObjects();
    void resetConnection();
    void resetVC();
    void shrinkWrapWindow();

    MModel* getModel() const { return m_model; }
    VQmlFrame* getFrame() const { return m_frame; }
    CCanvas* getCanvas() { return &m_canvas; }
    QSettings* getSettings() const { return m_settings; }
    QAction* getOpenAction() const { return m_openAction; }
    QAction* getExitAction() const { return m_exitAction; }
    QAction* getGoOnlineAction() const { return m_goOnlineAction; }
    QAction* getSendAction() const { return m_sendAction; }
    QAction* getAboutAction() const { return m_aboutAction; }
    QAction* getHelpAction() const { return m_helpAction; }

    // The help file: <program folder>/../Resources/Help/VLRAdmin_Help.pdf unless another file was set.
    static QString helpFilePath();
    // Points the help at another file (tests); "" restores the default.
    static void setHelpFilePath(const QString& path);

public slots:
    // The model's word that the panel or scene shown changed. The scene redraws itself; the canvas keeps nothing
    // to bring up to date (its forceUpdate() is the hook for a canvas that does).
    void resetQMLFocus();
    void openVC();
    void sendVC();
    void exit();
    void toggleConnection();
    void connectionToggled(bool checked);
    void aboutVC();
    void helpTopics();

protected:
    // Where the keyboard goes (see "the keyboard" in MainWindow.cpp): keys typed ahead of a menu that opens, keys
    // that reach the window itself, Escape in one of its menus, and a window of the program's that goes while it
    // holds the keyboard.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void loadTranslation();
    void createSettings();
    void createActions();
    void createMenus();
    void createToolbars();
    void createAppearance();
    void createModel();
    // Ends the design and the scene in a safe order; runs once, from close or destruction.
    void teardown();

    // --- the keyboard ---
    // Whether key, which reached the window itself, is the panel's: not while a menu or pop-up is open, nor while
    // the menu bar is navigated with the keys, nor a modifier alone (Alt alone starts that navigation).
    bool keyIsThePanels(const QKeyEvent& key) const;
    // What the keyboard's rules weigh of the window now.
    UKeyboardRules::Window keyboardState() const;
    // Hands key to the panel, and the keyboard with it: the key is delivered once the panel holds the keyboard.
    void passToThePanel(const QKeyEvent& key);
    // Hands the keyboard on to window, the panel's scene or a dialog of the program's, unless the user went elsewhere.
    void handKeyboardTo(QWindow* window);
    // gone, a window of the program's, has gone: when it held the keyboard, the keyboard goes to the dialog still
    // open below it, or else to the panel.
    void keyboardWentWith(QWindow* gone);
    // The keyboard is now with holder: the keys waiting for the panel are delivered, or dropped when it is
    // elsewhere.
    void keyboardMoved(QWindow* holder);

    Ui_MainWindow* m_ui = nullptr;
    QApplication* m_application = nullptr;
    QMenu* m_fileMenu = nullptr;
    QAction* m_openAction = nullptr;
    QAction* m_exitAction = nullptr;
    QMenu* m_toolsMenu = nullptr;
    QAction* m_goOnlineAction = nullptr;
    QAction* m_sendAction = nullptr;
    QMenu* m_helpMenu = nullptr;
    QAction* m_aboutAction = nullptr;
    QAction* m_helpAction = nullptr;
    MModel* m_model = nullptr;
    CCanvas m_canvas;
    QSettings* m_settings = nullptr;
    VQmlFrame* m_frame = nullptr;
    QSplitter* m_splitter = nullptr;
    QTranslator m_translator;
    // The keys that reached the window itself, in order, until the panel holds the keyboard.
    std::vector<std::unique_ptr<QKeyEvent>> m_keysForThePanel;
    // The window the keyboard was last handed to, until the platform says where it went.
    QPointer<QWindow> m_keyboardHandedTo;
    // The keyboard's rules for the window, which remember where the user's last click in it was.
    UKeyboardRules::MainWindow m_keyboardRules;
};
