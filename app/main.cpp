#include "AboutNESten.h"
#include "Application.h"
#include "SMB3.h"
#include "Version.h"

#include <QIcon>

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
    TApplication::setApplicationName(Quillborne::ApplicationName);
    TApplication::setApplicationVersion(Quillborne::ApplicationVersion);
    TApplication::setOrganizationName(Quillborne::OrganizationName);
    TApplication::setDesktopFileName(Quillborne::DesktopFileName);
    TApplication::setWindowIcon(QIcon(Quillborne::IconResource));
    TApplication::SetTitle(QStringLiteral("Quillborne"));

    TfrmSMB3 editor; // created first: the main window
    frmSMB3 = &editor;
    TfrmAboutNESten about(&editor); // hidden; shown modally over the editor by About
    frmAboutNESten = &about;
    editor.show();
    const int result = app.exec();
    frmAboutNESten = nullptr;
    frmSMB3 = nullptr;
    return result;
}
