#pragma once

#include <QString>
#include <memory>

class QSettings;

// Where the application keeps its settings.
// - The settings file "settings.plist" beside the program ("Path/Panels", "Path/Designs").
// - Per-user stores in the platform's native place, addressed by organisation and application name.
class USettings
{
public:
    // Organisation and application names of the per-user stores. The two spellings of the organisation are
    // both in use by installed systems: the proxy keys live under one, the full-screen state under the other.
    static constexpr const char* kProxyOrganisation = "com.QuorvanProfessional";
    static constexpr const char* kFullScreenOrganisation = "com.QuorvanProfessinal";
    static constexpr const char* kApplication = "VeltraneRemote";
    static constexpr const char* kDashboardOrganisation = "Quorvan";
    static constexpr const char* kDashboardApplication = "Veltrane Remote";

    // Path of the settings file: the program's folder + "//settings.plist", unless a folder was set.
    static QString settingsFilePath();
    // Points the settings file into another folder (tests use their own temporary folder); "" restores it.
    static void setSettingsFolder(const QString& folder);

    static std::unique_ptr<QSettings> settingsFile();
    static std::unique_ptr<QSettings> proxyStore();
    static std::unique_ptr<QSettings> fullScreenStore();
    static std::unique_ptr<QSettings> dashboardStore();

private:
    static QString& folderOverride();
};
