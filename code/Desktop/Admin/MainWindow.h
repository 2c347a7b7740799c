#pragma once

#include "CCanvas.h"

#include <QMainWindow>
#include <QPointer>
#include <QTranslator>

class MModel;
class QAction;
class QApplication;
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
    // Gives the keyboard to the panel's scene, where the item that had it keeps it, when the window itself holds it,
    // or a window of the program's took it away as it went, and no menu, pop-up or dialog of the program's is open.
    void resetQMLFocus();
    void openVC();
    void sendVC();
    void exit();
    void toggleConnection();
    void connectionToggled(bool checked);
    void aboutVC();
    void helpTopics();

protected:
    bool event(QEvent* event) override;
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
    // The window of the program's that holds the keyboard, and whether another program took it from one of the
    // program's windows that still shows (true too before any window of the program's had it).
    QPointer<QWindow> m_keyboardHolder;
    bool m_keyboardElsewhere = true;
};
