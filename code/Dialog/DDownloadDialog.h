#pragma once

#include <QDialog>
#include <QHostAddress>

class QSpinBox;
class Ui_DDownloadDialog;

// Asks for the address of the installation a design is sent to: four octet fields, OK and Cancel. The
// caller sets the address shown, runs the dialog and reads the address back after OK.
class DDownloadDialog : public QDialog
{
    Q_OBJECT

public:
    explicit DDownloadDialog(QWidget* parent = nullptr);
    ~DDownloadDialog() override;

    void setAddress(const QHostAddress& address) { m_address = address; }
    QHostAddress getAddress() const { return m_address; }

    /// Shows the address in the four fields, focuses the first, and takes the fields back on OK.
    void initialize();
    /// The octet field i (0 to 3, most significant first); null for any other i.
    QSpinBox* getField(int i) const;

public slots:
    /// Builds the address from the four fields.
    void finalize();

private:
    Ui_DDownloadDialog* m_ui;
    QHostAddress m_address;
};
