#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QSpinBox>

// The send dialog's form: four numbered instructions, one spin box per address octet in a group box, and a
// vertical OK/Cancel button box.
class Ui_DDownloadDialog
{
public:
    QLabel* label_1 = nullptr;
    QLabel* label_2 = nullptr;
    QLabel* label_3 = nullptr;
    QLabel* label_4 = nullptr;
    QGroupBox* groupBox = nullptr;
    QSpinBox* m_pField1 = nullptr;
    QSpinBox* m_pField2 = nullptr;
    QSpinBox* m_pField3 = nullptr;
    QSpinBox* m_pField4 = nullptr;
    QDialogButtonBox* buttonBox = nullptr;

    void setupUi(QDialog* dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName("DDownloadDialog");
        dialog->resize(400, 170);
        dialog->setMinimumSize(400, 170);
        dialog->setMaximumSize(400, 170);
        QFont font;
        font.setPointSize(8);
        dialog->setFont(font);
        dialog->setContextMenuPolicy(Qt::NoContextMenu);

        label_1 = makeLabel(dialog, "label_1", QRect(10, 20, 281, 16));
        label_2 = makeLabel(dialog, "label_2", QRect(10, 40, 281, 16));
        label_3 = makeLabel(dialog, "label_3", QRect(10, 60, 291, 16));
        label_4 = makeLabel(dialog, "label_4", QRect(10, 80, 281, 16));

        // The group box is the boxes' frame only: they are placed in the dialog's own coordinates.
        groupBox = new QGroupBox(dialog);
        groupBox->setObjectName("groupBox");
        groupBox->setGeometry(QRect(10, 110, 281, 51));
        groupBox->setCheckable(false);

        m_pField1 = makeField(dialog, "m_pField1", 30);
        m_pField2 = makeField(dialog, "m_pField2", 80);
        m_pField3 = makeField(dialog, "m_pField3", 130);
        m_pField4 = makeField(dialog, "m_pField4", 180);

        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName("buttonBox");
        buttonBox->setGeometry(QRect(310, 20, 81, 61));
        buttonBox->setOrientation(Qt::Vertical);
        buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);

        retranslateUi(dialog);
        QObject::connect(buttonBox, SIGNAL(accepted()), dialog, SLOT(accept()));
        QObject::connect(buttonBox, SIGNAL(rejected()), dialog, SLOT(reject()));

        QWidget::setTabOrder(m_pField1, m_pField2);
        QWidget::setTabOrder(m_pField2, m_pField3);
        QWidget::setTabOrder(m_pField3, m_pField4);
        QWidget::setTabOrder(m_pField4, buttonBox);
    }

    void retranslateUi(QDialog* dialog)
    {
        dialog->setWindowTitle(tr("Send to Mobile Device"));
        label_1->setText(tr("1) Configure wireless network for PC and mobile device."));
        label_2->setText(tr("2) Select Receive... from Setup menu on mobile device."));
        label_3->setText(tr("3) Enter IP address shown on mobile device in fields below."));
        label_4->setText(tr("4) Click OK."));
        groupBox->setTitle(tr("Mobile Device IP Address"));
    }

private:
    static QString tr(const char* text) { return QCoreApplication::translate("DDownloadDialog", text); }

    static QLabel* makeLabel(QDialog* dialog, const char* name, const QRect& geometry)
    {
        auto* label = new QLabel(dialog);
        label->setObjectName(name);
        label->setGeometry(geometry);
        return label;
    }

    static QSpinBox* makeField(QDialog* dialog, const char* name, int x)
    {
        auto* field = new QSpinBox(dialog);
        field->setObjectName(name);
        field->setGeometry(QRect(x, 130, 42, 22));
        field->setRange(0, 255);
        return field;
    }
};
