/*
 * Keeps one design's administrative record and moves it between two file formats and the screen.
 * The project file delivers an element with its attributes, which fills a whole block in one call;
 * the control-panel file delivers section, key and value, which sets one field per call. Both
 * paths choose the block by comparing with the same section constants and pass over names they do
 * not know. write() produces the keyed form that the second path reads back, so its key names and
 * the order of its sections have to stay in step with the handlers here.
 */
#include "MProject.h"

#include "XmlHandler.h"
#include "XmlWriter.h"

#include <QDebug>
#include <QXmlAttributes>

MProject::MProject() { reset(); }

void MProject::reset()
{
    m_business = Contact();
    m_engineer = Contact();
    m_customer = Contact();
    for (QString& comment : m_comments)
        comment.clear();
    // The facility name is the one field that is not empty after a reset, so write() stores "SITE
    // NAME" for an untouched record; "None" is written only when the name is really empty.
    m_facilityName = QLatin1String(kDefaultFacility);
    m_exitPIN.clear();
}

// Changes at most one field and leaves the others alone, so a contact builds up over several calls
// and a key the file lacks keeps its earlier value. Unknown keys are dropped, and so is "address"
// when withAddress is false.
void MProject::setContactKey(Contact& contact, const QString& key, const QString& value, bool withAddress)
{
    if (key == QLatin1String("name"))
        contact.name = value;
    else if (key == QLatin1String("email"))
        contact.email = value;
    else if (key == QLatin1String("tel"))
        contact.tel = value;
    else if (withAddress && key == QLatin1String("address"))
        contact.address = value;
}

// Overwrites name, email and tel together, unlike setContactKey(), so a second element for the
// same contact replaces these values of the first. Without withAddress the address is not touched.
void MProject::readContact(Contact& contact, const QXmlAttributes& attributes, bool withAddress)
{
    contact.name = XmlHandler::getAttribute(QStringLiteral("name"), attributes);
    contact.email = XmlHandler::getAttribute(QStringLiteral("email"), attributes);
    contact.tel = XmlHandler::getAttribute(QStringLiteral("tel"), attributes);
    if (withAddress)
        contact.address = XmlHandler::getAttribute(QStringLiteral("address"), attributes);
}

// An empty field still takes up its line, so the blocks keep the same layout for any record. The
// comments and the exit PIN are not part of the text.
QString MProject::getDialogString() const
{
    QString text;
    text += tr("Facility") + "\n" + m_facilityName + "\n\n";
    text += tr("Business Manager") + "\n" + m_business.name + "\n" + m_business.email + "\n" + m_business.tel + "\n\n";
    text += tr("Engineer") + "\n" + m_engineer.name + "\n" + m_engineer.email + "\n" + m_engineer.tel + "\n\n";
    text += tr("Customer") + "\n" + m_customer.name + "\n" + m_customer.address + "\n" + m_customer.email + "\n"
            + m_customer.tel + "\n\n";
    return text;
}

// The result is true for an unknown element as well, so it does not tell the caller whether
// anything was stored.
bool MProject::processAttributes(const QString& element, const QXmlAttributes& attributes)
{
    if (element == QLatin1String(kFacility)) {
        // Taken as it stands: turning "None" into an empty name belongs to the control-panel path,
        // and so does clearing the exit PIN.
        m_facilityName = XmlHandler::getAttribute(QStringLiteral("name"), attributes);
    } else if (element == QLatin1String(kBusiness)) {
        readContact(m_business, attributes, false);
    } else if (element == QLatin1String(kEngineer)) {
        readContact(m_engineer, attributes, false);
    } else if (element == QLatin1String(kCustomer)) {
        readContact(m_customer, attributes, true);
    } else if (element == QLatin1String(kComments)) {
        // The attributes count from 1 and the array from 0: i = 0 reads "comment1" into
        // m_comments[0], i = 5 reads "comment6" into m_comments[5].
        for (int i = 0; i < 6; ++i)
            m_comments[i] = XmlHandler::getAttribute(QStringLiteral("comment%1").arg(i + 1), attributes);
    } else if (element == QLatin1String(kExitCode)) {
        // The project file spells the attribute with a capital E, unlike the control-panel file's key.
        m_exitPIN = XmlHandler::getAttribute(QStringLiteral("ExitPIN"), attributes);
    }
    return true;
}

void MProject::processAttributes(QString& section, QString& key, const QString& value)
{
    if (section == QLatin1String(kFacility))
        processFacility(key, value);
    else if (section == QLatin1String(kBusiness))
        processBusiness(key, value);
    else if (section == QLatin1String(kEngineer))
        processEngineer(key, value);
    else if (section == QLatin1String(kCustomer))
        processCustomer(key, value);
    else if (section == QLatin1String(kComments))
        processComments(key, value);
    else if (section == QLatin1String(kExitCode))
        processExitCode(key, value);
}

void MProject::processFacility(QString& key, const QString& value)
{
    // The design tool writes "None" for a design without a facility name.
    if (key == QLatin1String("name"))
        m_facilityName = value == QLatin1String("None") ? QString() : value;
    // The writer puts the exit-code section after the facility section: a control-panel file that names no
    // PIN there has none, whatever its project file said.
    m_exitPIN.clear();
}

void MProject::processBusiness(QString& key, const QString& value) { setContactKey(m_business, key, value, false); }

void MProject::processEngineer(QString& key, const QString& value) { setContactKey(m_engineer, key, value, false); }

void MProject::processCustomer(QString& key, const QString& value) { setContactKey(m_customer, key, value, true); }

void MProject::processComments(QString& key, const QString& value)
{
    for (int i = 0; i < 6; ++i) {
        // The key has to match in full: "comment3" matches at i = 2 and lands in m_comments[2],
        // while "comment0" or "comment7" matches nothing and is ignored.
        if (key == QStringLiteral("comment%1").arg(i + 1)) {
            m_comments[i] = value;
            return;
        }
    }
}

void MProject::processExitCode(QString& key, const QString& value)
{
    if (key == QLatin1String("exitPIN"))
        m_exitPIN = value;
}

void MProject::trace() const
{
    qDebug() << "Business" << m_business.name << m_business.email << m_business.tel;
    qDebug() << "Engineer" << m_engineer.name << m_engineer.email << m_engineer.tel;
    qDebug() << "Customer" << m_customer.name << m_customer.email << m_customer.tel << m_customer.address;
    qDebug() << "Comment" << m_comments[0] << m_comments[1] << m_comments[2] << m_comments[3] << m_comments[4]
             << m_comments[5];
}

// False means that there was no writer; true means that the sections were handed to it, not that
// they have reached a file.
bool MProject::write(XmlWriter* writer) const
{
    if (!writer)
        return false;
    const QString property = QStringLiteral("Property");
    // These are the keys that setContactKey() compares with, so a key renamed here has to be
    // renamed there as well, or its value is lost on reading.
    const auto contact = [writer](const char* section, const Contact& who, bool withAddress) {
        writer->openSection(QLatin1String(section));
        writer->writeValue(QStringLiteral("name"), who.name);
        if (withAddress)
            writer->writeValue(QStringLiteral("address"), who.address);
        writer->writeValue(QStringLiteral("email"), who.email);
        writer->writeValue(QStringLiteral("tel"), who.tel);
        writer->closeSection(QLatin1String(section));
    };
    writer->openSection(QStringLiteral("Project"));
    writer->openSection(property, QStringLiteral("attributes"));
    writer->openSection(QLatin1String(kFacility));
    // The reader takes "None" back as an empty facility name.
    writer->writeValue(QStringLiteral("name"), m_facilityName.isEmpty() ? QStringLiteral("None") : m_facilityName);
    writer->closeSection(QLatin1String(kFacility));
    contact(kBusiness, m_business, false);
    contact(kEngineer, m_engineer, false);
    contact(kCustomer, m_customer, true);
    writer->openSection(QLatin1String(kComments));
    for (int i = 0; i < 6; ++i)
        writer->writeValue(QStringLiteral("comment%1").arg(i + 1), m_comments[i]);
    writer->closeSection(QLatin1String(kComments));
    // Has to stay behind the facility section, because processFacility() clears the PIN at each
    // key it gets. Without a PIN the section is left out, and the reader then ends with an empty
    // one.
    if (!m_exitPIN.isEmpty()) {
        writer->openSection(QLatin1String(kExitCode));
        writer->writeValue(QStringLiteral("exitPIN"), m_exitPIN);
        writer->closeSection(QLatin1String(kExitCode));
    }
    // Sections close in the reverse of the order they were opened: Property lies inside Project.
    writer->closeSection(property);
    writer->closeSection(QStringLiteral("Project"));
    return true;
}
