/*
 * Hands out QSettings objects, a new one for each call and owned by the caller, so this code holds
 * no store open. The settings file's path is worked out again on each call from a folder override
 * kept in one static string; the three per-user stores ignore that override.
 */
#include "USettings.h"

#include <QCoreApplication>
#include <QSettings>

QString& USettings::folderOverride()
{
    static QString folder;
    return folder;
}

void USettings::setSettingsFolder(const QString& folder) { folderOverride() = folder; }

QString USettings::settingsFilePath()
{
    // An override set later affects the next settingsFile() call, not a QSettings object already
    // handed out.
    const QString folder = folderOverride().isEmpty() ? QCoreApplication::applicationDirPath() : folderOverride();
    // The doubled slash has always been part of the file name's literal; QSettings folds it.
    return folder + "//settings.plist";
}

std::unique_ptr<QSettings> USettings::settingsFile()
{
    return std::make_unique<QSettings>(settingsFilePath(), QSettings::NativeFormat);
}

std::unique_ptr<QSettings> USettings::proxyStore()
{
    return std::make_unique<QSettings>(kProxyOrganisation, kApplication);
}

std::unique_ptr<QSettings> USettings::fullScreenStore()
{
    return std::make_unique<QSettings>(kFullScreenOrganisation, kApplication);
}

std::unique_ptr<QSettings> USettings::dashboardStore()
{
    return std::make_unique<QSettings>(kDashboardOrganisation, kDashboardApplication);
}
