#pragma once

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

// The send dialog's form: four numbered instructions, one spin box per address octet in a group box, and a
// vertical OK/Cancel button box beside them. The dialog takes the size its texts need, at least 400 by 170.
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
        QFont font;
        font.setPointSize(8);
        dialog->setFont(font);
        dialog->setContextMenuPolicy(Qt::NoContextMenu);

        // Instructions and address on the left, the buttons beside them on the right. Laid out, not placed:
        // the texts take the width the font gives them, which differs from one system (and language) to the
        // next, and a placed label cuts its line off at the edge.
        auto* columns = new QHBoxLayout(dialog);
        columns->setContentsMargins(10, 20, 9, 9);
        columns->setSpacing(19);
        auto* left = new QVBoxLayout();
        left->setSpacing(4);
        columns->addLayout(left);

        label_1 = makeLabel(dialog, left, "label_1");
        label_2 = makeLabel(dialog, left, "label_2");
        label_3 = makeLabel(dialog, left, "label_3");
        label_4 = makeLabel(dialog, left, "label_4");
        left->addSpacing(14);

        groupBox = new QGroupBox(dialog);
        groupBox->setObjectName("groupBox");
        groupBox->setCheckable(false);
        auto* octets = new QHBoxLayout(groupBox);
        octets->setContentsMargins(20, 6, 20, 6);
        octets->setSpacing(8);
        m_pField1 = makeField(groupBox, octets, "m_pField1");
        m_pField2 = makeField(groupBox, octets, "m_pField2");
        m_pField3 = makeField(groupBox, octets, "m_pField3");
        m_pField4 = makeField(groupBox, octets, "m_pField4");
        octets->addStretch();
        left->addWidget(groupBox);

        buttonBox = new QDialogButtonBox(dialog);
        buttonBox->setObjectName("buttonBox");
        buttonBox->setOrientation(Qt::Vertical);
        buttonBox->setStandardButtons(QDialogButtonBox::Cancel | QDialogButtonBox::Ok);
        columns->addWidget(buttonBox, 0, Qt::AlignTop);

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
        // Never smaller than the form was drawn, as wide as its longest line needs, and not resizable.
        dialog->setFixedSize(dialog->sizeHint().expandedTo(QSize(kWidth, kHeight)));
    }

private:
    static QString tr(const char* text) { return QCoreApplication::translate("DDownloadDialog", text); }

    static constexpr int kWidth = 400;
    static constexpr int kHeight = 170;

    static QLabel* makeLabel(QDialog* dialog, QVBoxLayout* column, const char* name)
    {
        auto* label = new QLabel(dialog);
        label->setObjectName(name);
        column->addWidget(label);
        return label;
    }

    static QSpinBox* makeField(QWidget* box, QHBoxLayout* row, const char* name)
    {
        auto* field = new QSpinBox(box);
        field->setObjectName(name);
        field->setRange(0, 255);
        row->addWidget(field);
        return field;
    }
};
