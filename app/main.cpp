#include "AboutNESten.h"
#include "Application.h"
#include "SMB3.h"

int main(int argc, char *argv[])
{
    TApplication app(argc, argv);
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
