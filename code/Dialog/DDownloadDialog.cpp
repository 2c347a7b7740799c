/*
 * Edits an address through four spin boxes: initialize fills them from the stored address, and
 * finalize, run on acceptance, writes them back. Cancelling leaves the stored address as it was.
 */
#include "DDownloadDialog.h"

#include "IIPAddress.h"
#include "ui_DDownloadDialog.h"

DDownloadDialog::DDownloadDialog(QWidget* parent)
    : QDialog(parent)
    , m_ui(new Ui_DDownloadDialog())
{
    m_ui->setupUi(this);
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

DDownloadDialog::~DDownloadDialog() { delete m_ui; }

QSpinBox* DDownloadDialog::getField(int i) const
{
    switch (i) {
    case 0:
        return m_ui->m_pField1;
    case 1:
        return m_ui->m_pField2;
    case 2:
        return m_ui->m_pField3;
    case 3:
        return m_ui->m_pField4;
    default:
        return nullptr;
    }
}

void DDownloadDialog::initialize()
{
    IIPAddress address;
    address.setHostAddress(m_address);
    for (int i = 0; i < address.getFieldCount(); ++i)
        getField(i)->setValue(address.getField(i));
    m_ui->m_pField1->setFocus();
    m_ui->m_pField1->selectAll();
    // Unique, so calling initialize before each showing does not make finalize run several times.
    connect(this, SIGNAL(accepted()), this, SLOT(finalize()), Qt::UniqueConnection);
}

void DDownloadDialog::finalize()
{
    IIPAddress address;
    address.setHostAddress(QHostAddress(quint32(0)));
    for (int i = 0; i < address.getFieldCount(); ++i)
        address.setField(i, static_cast<unsigned char>(getField(i)->value() % 256));
    m_address = address.getHostAddress();
}
