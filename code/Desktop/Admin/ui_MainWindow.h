/*
 * Builds the fixed parts of the main window and leaves them in public pointers, which stay null
 * until setupUi has run. Each part is created with the window as its parent, so the window deletes
 * them and this class needs no destructor. setupUi ends with retranslateUi, which holds the only
 * translated text and can be called again by itself after a change of language.
 */
#pragma once

#include <QCoreApplication>
#include <QFont>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QWidget>

// The main window's form: central widget, menu bar, tool bar and status bar with their names and policies.
class Ui_MainWindow
{
public:
    QWidget* centralWidget = nullptr;
    QMenuBar* menuBar = nullptr;
    QToolBar* mainToolBar = nullptr;
    QStatusBar* statusBar = nullptr;

    void setupUi(QMainWindow* window)
    {
        // A name the caller gave the window beforehand is kept.
        if (window->objectName().isEmpty())
            window->setObjectName("MainWindow");
        window->setWindowModality(Qt::NonModal);
        window->setEnabled(true);
        window->resize(1024, 800);
        QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        policy.setHorizontalStretch(0);
        policy.setVerticalStretch(0);
        // Taken from the policy the window still has, so it must be read before
        // setWindowSizePolicy replaces it below.
        policy.setHeightForWidth(window->sizePolicy().hasHeightForWidth());
        window->setSizePolicy(policy);
        QFont font;
        font.setFamilies({QStringLiteral("Calibri")});
        font.setPointSize(10);
        window->setFont(font);
        window->setContextMenuPolicy(Qt::NoContextMenu);

        centralWidget = new QWidget(window);
        centralWidget->setObjectName("centralWidget");
        // Qt disables the children of a disabled widget too, so whatever is placed in here takes
        // no input until the central widget is enabled.
        centralWidget->setEnabled(false);
        QSizePolicy centralPolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        centralPolicy.setHorizontalStretch(0);
        centralPolicy.setVerticalStretch(0);
        centralPolicy.setHeightForWidth(centralWidget->sizePolicy().hasHeightForWidth());
        centralWidget->setSizePolicy(centralPolicy);
        centralWidget->setMinimumSize(30, 30);
        window->setCentralWidget(centralWidget);

        menuBar = new QMenuBar(window);
        menuBar->setObjectName("menuBar");
        menuBar->setGeometry(QRect(0, 0, 1024, 18));
        window->setMenuBar(menuBar);

        mainToolBar = new QToolBar(window);
        mainToolBar->setObjectName("mainToolBar");
        mainToolBar->setContextMenuPolicy(Qt::NoContextMenu);
        window->addToolBar(Qt::TopToolBarArea, mainToolBar);

        statusBar = new QStatusBar(window);
        statusBar->setObjectName("statusBar");
        statusBar->setSizeGripEnabled(false);
        window->setStatusBar(statusBar);

        retranslateUi(window);
        // Finds the children by their object names, so it has to come after the setObjectName
        // calls above.
        QMetaObject::connectSlotsByName(window);
    }

    void retranslateUi(QMainWindow* window)
    {
        window->setWindowTitle(QCoreApplication::translate("MainWindow", "MainWindow", nullptr));
    }
};
