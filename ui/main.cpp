#include "U1.h"
#include "application.h"

int main(int argc, char **argv)
{
    ZevokApplication app(argc, argv);
    TForm1 Form1;
    return app.exec();
}
