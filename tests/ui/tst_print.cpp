// Printing through a real print queue: a CUPS scheduler of the test's own, with two held
// queues at 720 and 300 dpi, receives the job, and the test reads what it received.
#include "U1.h"
#include "fakes.h"
#include "labeled_edit.h"
#include "pdf_probe.h"
#include "spin_edit.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cups/cups.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Prints to a named queue of the test's scheduler with the program's own preparation.
struct QueuePrinting : Printing {
    QString queue;
    int copies = 1;
    std::unique_ptr<QPrinter> printer;
    bool hasPrinter() override { return true; }
    QPrinter *choosePrinter(QWidget *, int &n) override
    {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setPrinterName(queue);
        preparePrinter(*printer);
        n = copies;
        return printer.get();
    }
    int screenPixelsPerInch(QWidget *) override { return 96; }
};

// A printer description with a resolution and one printable margin of 18 pt on every side. It
// takes PDF as it comes (filter "-"), so the scheduler needs no conversion filters installed.
QByteArray ppd(int dpi)
{
    return QByteArray("*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
                      "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n"
                      "*PCFileName: \"ZTEST.PPD\"\n*Manufacturer: \"Test\"\n*Product: \"(Test)\"\n"
                      "*ModelName: \"Test Printer\"\n*ShortNickName: \"Test Printer\"\n"
                      "*NickName: \"Test Printer\"\n*PSVersion: \"(3010) 0\"\n*ColorDevice: True\n"
                      "*cupsFilter: \"application/pdf 0 -\"\n"
                      "*OpenUI *PageSize: PickOne\n*DefaultPageSize: A4\n"
                      "*PageSize A4: \"<</PageSize[595 842]>>setpagedevice\"\n*CloseUI: *PageSize\n"
                      "*OpenUI *PageRegion: PickOne\n*DefaultPageRegion: A4\n"
                      "*PageRegion A4: \"<</PageSize[595 842]>>setpagedevice\"\n"
                      "*CloseUI: *PageRegion\n*DefaultImageableArea: A4\n"
                      "*ImageableArea A4: \"18 18 577 824\"\n*DefaultPaperDimension: A4\n"
                      "*PaperDimension A4: \"595 842\"\n*OpenUI *Resolution: PickOne\n")
        + "*DefaultResolution: " + QByteArray::number(dpi) + "dpi\n*Resolution "
        + QByteArray::number(dpi) + "dpi: \"<</HWResolution[" + QByteArray::number(dpi) + " "
        + QByteArray::number(dpi) + "]>>setpagedevice\"\n*CloseUI: *Resolution\n";
}

} // namespace

class tst_print : public QObject {
    Q_OBJECT

    QDir dir;
    QProcess cupsd;
    bool ready = false;
    FakeDialogs dialogs;
    QueuePrinting printing;

    static QString tool(const char *name)
    {
        for (const char *d : { "/usr/sbin/", "/usr/bin/", "/sbin/" })
            if (QFile::exists(QString(d) + name))
                return QString(d) + name;
        return {};
    }
    bool run(const QString &program, const QStringList &args)
    {
        QProcess p;
        p.start(program, args);
        return p.waitForFinished(20000) && p.exitStatus() == QProcess::NormalExit
            && p.exitCode() == 0;
    }
    // The scheduler may still be starting (lpstat -r answers before it takes requests on a busy
    // machine): the request is tried again, 10 s at most.
    bool runUntilDone(const QString &program, const QStringList &args)
    {
        for (int i = 0; i < 200; ++i) {
            if (run(program, args))
                return true;
            QTest::qSleep(50);
        }
        return false;
    }
    // The newest job file the scheduler holds and the control file that describes it.
    QByteArray newestJob(const char *prefix)
    {
        const QStringList files
            = QDir(dir.filePath("spool"))
                  .entryList({ QString(prefix) + "*" }, QDir::Files, QDir::Name);
        if (files.isEmpty())
            return {};
        QFile f(dir.filePath("spool/" + files.last()));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

public:
    explicit tst_print(const QString &root)
        : dir(root)
    {
    }

private slots:
    void initTestCase()
    {
        const QString daemon = tool("cupsd"), admin = tool("lpadmin"),
                      disable = tool("cupsdisable");
        if (daemon.isEmpty() || admin.isEmpty() || disable.isEmpty())
            QSKIP("CUPS is not installed (cupsd, lpadmin): no print through a real queue");
        for (const char *d : { "spool", "cache", "state", "log" })
            QDir(dir.path()).mkpath(d);
        QFile conf(dir.filePath("cupsd.conf"));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("Listen " + dir.filePath("cups.sock").toLocal8Bit()
            + "\nLogLevel warn\nWebInterface No\nBrowsing No\nPreserveJobFiles Yes\n"
              "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n");
        conf.close();
        QFile files(dir.filePath("cups-files.conf"));
        QVERIFY(files.open(QIODevice::WriteOnly));
        QByteArray f = "ServerRoot " + dir.path().toLocal8Bit() + "\n";
        for (const char *key :
            { "RequestRoot spool", "CacheDir cache", "StateDir state", "TempDir spool",
                "AccessLog log/access_log", "ErrorLog log/error_log", "PageLog log/page_log" }) {
            const QList<QByteArray> kv = QByteArray(key).split(' ');
            f += kv[0] + " " + dir.filePath(QString::fromLatin1(kv[1])).toLocal8Bit() + "\n";
        }
        f += "FileDevice Yes\nServerBin /usr/lib/cups\nDataDir /usr/share/cups\n";
        // As root the scheduler runs its filters as an unprivileged user; the held queues run
        // none, but it insists on one.
        if (::geteuid() == 0)
            f += ::getpwnam("lp") ? "User lp\nGroup lp\n" : "User nobody\nGroup nogroup\n";
        files.write(f);
        files.close();
        ::chmod(dir.path().toLocal8Bit().constData(), 0755);

        cupsd.start(daemon,
            { "-f", "-c", dir.filePath("cupsd.conf"), "-s", dir.filePath("cups-files.conf") });
        QVERIFY2(cupsd.waitForStarted(5000), "cupsd did not start");
        // The scheduler is ready when its socket answers: bounded, 10 s at most.
        for (int i = 0; i < 200 && !run(tool("lpstat"), { "-h", dir.filePath("cups.sock"), "-r" });
             ++i)
            QTest::qSleep(50);
        for (int dpi : { 720, 300 }) {
            QFile p(dir.filePath(QString("q%1.ppd").arg(dpi)));
            QVERIFY(p.open(QIODevice::WriteOnly));
            p.write(ppd(dpi));
            p.close();
            const QString q = QString("zq%1").arg(dpi);
            QVERIFY2(runUntilDone(admin,
                         { "-h", dir.filePath("cups.sock"), "-p", q, "-v", "file:///dev/null", "-P",
                             p.fileName(), "-E" }),
                "lpadmin could not add the queue");
            // Held: the job stays in the spool as the program sent it.
            QVERIFY(runUntilDone(disable, { "-h", dir.filePath("cups.sock"), q }));
        }
        ready = true;
    }

    void cleanupTestCase()
    {
        if (cupsd.state() != QProcess::NotRunning) {
            cupsd.terminate();
            cupsd.waitForFinished(5000);
        }
    }

    void dialogOffersCopiesOnly()
    {
        QVERIFY(ready);
        QPrinter printer(QPrinter::HighResolution);
        printer.setPrinterName("zq720");
        QPrintDialog dialog(&printer);
        offerCopiesOnly(dialog);
        dialog.show();
        QCoreApplication::processEvents();
        for (const char *hidden : { "gbPrintRange", "pageSetCombo" }) {
            QWidget *w = dialog.findChild<QWidget *>(hidden);
            QVERIFY2(w, hidden);
            QVERIFY2(w->isHidden(), hidden);
        }
        QWidget *copies = dialog.findChild<QWidget *>("copies");
        QVERIFY(copies && !copies->isHidden());
        dialog.reject();
    }

    void printThroughAQueue_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<int>("copies");
        QTest::addColumn<int>("factor");
        QTest::newRow("720 dpi, 2 copies") << 720 << 2 << 7;
        QTest::newRow("300 dpi, 1 copy") << 300 << 1 << 3;
    }
    void printThroughAQueue()
    {
        QFETCH(int, dpi);
        QFETCH(int, copies);
        QFETCH(int, factor);
        QVERIFY(ready);
        const int before = QDir(dir.filePath("spool")).entryList({ "d*" }, QDir::Files).size();
        TForm1 w(TForm1::Options { false });
        w.setFileDialogs(&dialogs);
        printing.queue = QString("zq%1").arg(dpi);
        printing.copies = copies;
        w.setPrinting(&printing);
        QTest::mouseClick(w.findChild<QPushButton *>("Button1"), Qt::LeftButton);
        w.findChild<QAction *>("PrintImage1")->trigger();
        QCOMPARE(printing.printer->resolution(), dpi);
        QCOMPARE(QDir(dir.filePath("spool")).entryList({ "d*" }, QDir::Files).size(), before + 1);

        const QByteArray pdf = newestJob("d");
        cups_job_t *jobs = nullptr;
        const int n
            = cupsGetJobs(&jobs, printing.queue.toLocal8Bit().constData(), 0, CUPS_WHICHJOBS_ALL);
        QVERIFY(n > 0);
        int newest = 0;
        for (int i = 1; i < n; ++i)
            if (jobs[i].id > jobs[newest].id)
                newest = i;
        const QString title = QString::fromUtf8(jobs[newest].title);
        cupsFreeJobs(n, jobs);
        QCOMPARE(title, QString("Fraktal"));
        QCOMPARE(int(pdf.count("/Type /Page") - pdf.count("/Type /Pages")), copies);
        const zevok::Bitmap &b = w.explorer().state().Image1;
        const QImage screen(reinterpret_cast<const uchar *>(b.data()), b.width(), b.height(),
            b.width() * 4, QImage::Format_RGB32);
        QCOMPARE(pdfLosslessImage(pdf), screen);
        const PdfDrawing drawn = pdfDrawing(pdf);
        // At the printable corner: 18 pt in from the left and from the top of the A4 page.
        QCOMPARE(qRound(drawn.origin.x() * 100), 1800);
        QCOMPARE(qRound(drawn.origin.y() * 100), (842 - 18) * 100);
        QCOMPARE(qRound(drawn.size.width() * 100), qRound(800.0 * factor * 72 / dpi * 100));
        QCOMPARE(qRound(drawn.size.height() * 100), qRound(600.0 * factor * 72 / dpi * 100));
    }
};

int main(int argc, char **argv)
{
    // The scheduler of this test only: CUPS reads where its server is once, before the first
    // question about printers.
    QTemporaryDir root;
    qputenv("CUPS_SERVER", QDir(root.path()).filePath("cups.sock").toLocal8Bit());
    QApplication app(argc, argv);
    tst_print test(root.path());
    return QTest::qExec(&test, argc, argv);
}

#include "tst_print.moc"
