/* The module as a C host sees it: dlopen, every export resolved with dlsym, the export surface
 * read with nm, the server identity before, during and after a load, a load refused without a
 * QApplication, then a load with a real session against a server started here, the size limits,
 * and the unload that closes the form and ends the program's session on the server.
 *
 * Usage: test_module_exports LIBRARY APPSERVER WORKDIR [LIBRARY...]
 * (further libraries have their export surface checked only). Exit status 0 when every check
 * holds. */
#include "host_app.h"
#include "vnmvadar/module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

/* Failed checks so far, counted by CHECK; main turns a non-zero count into exit status 1. */
static int failures = 0;

/* Counts and reports a failure, then lets the test go on, so a caller that cannot continue must
   test the condition again and return. The message arguments are evaluated only on failure:
   dlerror() in them is read just when there is an error to show, and open_sessions() in them runs
   a second query. */
#define CHECK(cond, ...)                                          \
    do {                                                          \
        if (!(cond)) {                                            \
            ++failures;                                           \
            fprintf(stderr, "FALLO %s:%d: ", __FILE__, __LINE__); \
            fprintf(stderr, __VA_ARGS__);                         \
            fputc('\n', stderr);                                  \
        }                                                         \
    } while (0)

/* The order is a contract with open_module, which assigns the resolved addresses by index. A name
   added or moved here needs the same change there, or a pointer would end up calling another
   function. */
static const char* const kExports[] = {"VOpLoadDll",        "VOpLoadDllW",       "VOpUnLoadDll",
                                       "CambiarAltura",     "CambiarTamano",     "CambiarTamanoW",
                                       "getServerGuidNet",  "getServerNameNet",  "getServerPublicT",
                                       "getServerGuidNetW", "getServerNameNetW", "getServerPublicTW"};
enum { kExportCount = sizeof kExports / sizeof kExports[0] };

static const char* const kPassword = "Clave-C-Prueba";

/* The library handle and its entry points, filled by open_module. The pointers hold only until
   main calls dlclose. */
struct Module {
    void* handle;
    VOpLoadDll_t load;
    VOpLoadDllW_t loadW;
    VOpUnLoadDll_t unload;
    CambiarAltura_t altura;
    CambiarTamano_t tamano;
    CambiarTamanoW_t tamanoW;
    getServerText_t guid, name, token;
    getServerTextW_t guidW, nameW, tokenW;
};

/* ---- UTF-16 helpers ---- */

/* A UTF-16 copy of ASCII text in a static ring of buffers (enough for one call's arguments). */
static const char16_t* u16(const char* ascii) {
    /* Twelve buffers cover the eight texts of one load call, so no argument overwrites another. A
       result lasts until twelve more calls have been made, and text beyond 511 characters is cut. */
    static char16_t ring[12][512];
    static int next = 0;
    char16_t* out = ring[next++ % 12];
    size_t i = 0;
    for (; ascii[i] && i < 511; ++i) out[i] = (char16_t)(unsigned char)ascii[i];
    out[i] = 0;
    return out;
}

/* ASCII text of a UTF-16 one (for messages and comparisons). */
static void ascii(const char16_t* text, uint32_t units, char* out, size_t size) {
    /* A null text gives an empty string, output is cut to fit size with its terminator, and any
       unit outside ASCII becomes '?', so it cannot match an expected ASCII value by accident. */
    size_t i = 0;
    for (; text && i < units && i + 1 < size; ++i) out[i] = text[i] < 128 ? (char)text[i] : '?';
    out[i] = 0;
}

/* ---- the export surface ---- */

static void check_surface(const char* library) {
    /* Compares the dynamic symbols that nm lists with kExports in both directions: each expected
       name must appear exactly once as a function, and nothing else may be exported. */
    char command[4096];
    /* The single quotes keep a path with spaces as one argument for the shell that popen starts. */
    snprintf(command, sizeof command, "nm -D --defined-only '%s'", library);
    FILE* nm = popen(command, "r");
    CHECK(nm != NULL, "no se pudo ejecutar nm");
    if (!nm) return;
    int seen[kExportCount] = {0};
    int others = 0;
    char line[1024];
    while (fgets(line, sizeof line, nm)) {
        char address[64], type[8], name[900];
        /* A defined symbol prints as address, type and name; lines without three fields are passed
           over. */
        if (sscanf(line, "%63s %7s %899s", address, type, name) != 3) continue;
        int known = 0;
        for (int i = 0; i < kExportCount; ++i)
            if (strcmp(name, kExports[i]) == 0) {
                known = 1;
                ++seen[i];
                /* T marks a global symbol in the code section, so a data object or a weak symbol
                   under an expected name fails here. */
                CHECK(strcmp(type, "T") == 0, "%s: %s es de tipo %s, no una función", library, name, type);
            }
        if (!known) {
            ++others;
            /* Only the first five extras are printed, to keep the output short, while the count
               covers them all. The line still carries its own newline from fgets. */
            if (others <= 5) fprintf(stderr, "%s exporta además: %s", library, line);
        }
    }
    /* pclose gives the exit status of the command, so an nm that failed is reported as such,
       besides the missing names that follow from it. */
    CHECK(pclose(nm) == 0, "nm falló con %s", library);
    for (int i = 0; i < kExportCount; ++i) CHECK(seen[i] == 1, "%s: %s no se exporta", library, kExports[i]);
    CHECK(others == 0, "%s exporta %d símbolos de más", library, others);
}

/* Threads of this process. */
static int thread_count(void) {
    /* Linux lists the count in this file as a "Threads:" line; atoi skips the blank after the
       colon. The result is -1 when the file cannot be read. */
    FILE* f = fopen("/proc/self/status", "r");
    char line[256];
    int threads = -1;
    while (f && fgets(line, sizeof line, f))
        if (strncmp(line, "Threads:", 8) == 0) threads = atoi(line + 8);
    if (f) fclose(f);
    return threads;
}

/* Loads the library and fills m, returning 1 only when every export was found. A missing export
   returns 0 at once with the pointers still null, and main then stops before calling through them. */
static int open_module(const char* library, struct Module* m) {
    memset(m, 0, sizeof *m);
    /* Taken before dlopen so that a thread started by a library constructor shows up as a
       difference. */
    const int threads = thread_count();
    /* RTLD_NOW makes an unresolved function fail here rather than at its first call, and
       RTLD_LOCAL keeps the library's symbols out of the global scope, so the entry points are
       reached through dlsym alone. */
    m->handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    CHECK(m->handle != NULL, "dlopen: %s", dlerror());
    /* the library's start-up does nothing of its own: no thread, no application object */
    CHECK(thread_count() == threads, "abrir la librería arrancó hilos (%d -> %d)", threads, thread_count());
    if (!m->handle) return 0;
    void* f[kExportCount];
    for (int i = 0; i < kExportCount; ++i) {
        f[i] = dlsym(m->handle, kExports[i]);
        CHECK(f[i] != NULL, "dlsym %s: %s", kExports[i], dlerror());
        if (!f[i]) return 0;
    }
    /* the order of kExports */
    *(void**)&m->load = f[0];
    *(void**)&m->loadW = f[1];
    *(void**)&m->unload = f[2];
    *(void**)&m->altura = f[3];
    *(void**)&m->tamano = f[4];
    *(void**)&m->tamanoW = f[5];
    *(void**)&m->guid = f[6];
    *(void**)&m->name = f[7];
    *(void**)&m->token = f[8];
    *(void**)&m->guidW = f[9];
    *(void**)&m->nameW = f[10];
    *(void**)&m->tokenW = f[11];
    return 1;
}

/* ---- the server identity ---- */

static void check_text(getServerText_t plain, getServerTextW_t wide, const char* expected, const char* when) {
    /* Checks both forms of one identity text. The plain form hands over a counted string that the
       caller must free; the W form lends a pointer that stays with the module and must not be
       freed. */
    VnmBstr b = plain();
    char got[128];
    CHECK(b != NULL, "%s: %s sin respuesta", when, expected);
    ascii(b, VnmSysStringLen(b), got, sizeof got);
    CHECK(strcmp(got, expected) == 0, "%s: se esperaba %s, llegó %s", when, expected, got);
    /* The counted length leaves out the terminator, so the unit just past it must be zero for code
       that reads the text as a plain C string. */
    CHECK(b == NULL || b[VnmSysStringLen(b)] == 0, "%s: el texto contado no termina en nulo", when);
    VnmSysFreeString(b);

    const char16_t* w = NULL;
    wide(&w);
    CHECK(w != NULL, "%s: la forma W de %s sin respuesta", when, expected);
    ascii(w, VnmWcsLen(w), got, sizeof got);
    CHECK(strcmp(got, expected) == 0, "%s: W: se esperaba %s, llegó %s", when, expected, got);
    /* A second call must give the same address, not merely equal text: a fresh copy on each call
       would have no one to free it. */
    const char16_t* again = NULL;
    wide(&again);
    CHECK(again == w, "%s: la forma W no da siempre la misma copia del módulo", when);
}

/* Run before, during and after a load with the same constants, which shows that the identity does
   not depend on a session or a QApplication. */
static void check_identity(const struct Module* m, const char* when) {
    check_text(m->guid, m->guidW, "{DFA51EE0-7AB7-4E8D-88C1-3AB47D8A7F8D}", when);
    check_text(m->name, m->nameW, "VNmVadarBD.VNmVadar", when);
    check_text(m->token, m->tokenW, "7c48e05f9d13ab6e", when);
}

/* ---- a load without a QApplication ---- */

static void check_refusal_without_application(const struct Module* m, const char* workdir) {
    /* Must run before vnm_test_app_create, since the refusal depends on there being no
       QApplication. Standard error goes to a file during the load so that the message can be read
       back. */
    char path[4096];
    snprintf(path, sizeof path, "%s/refusal.txt", workdir);
    /* Flushed before the switch so that earlier buffered text does not land in the file, and again
       after the load so that the module's message does not escape to the restored stream. */
    fflush(stderr);
    /* Keeps the real standard error open under another number; without it the descriptor could not
       be restored, and later failures would go to the file. */
    const int saved = dup(2);
    const int fd = open(path, O_CREAT | O_TRUNC | O_WRONLY, 0600);
    dup2(fd, 2);
    close(fd);
    const VnmWindowHandle h = m->loadW(1, u16("DCOM"), u16("VELTRA"), u16("127.0.0.1:1"), u16("SUPERVIS"),
                                       u16("x"), u16("1D"), u16(""), u16("1.0;25/12/2026"));
    fflush(stderr);
    dup2(saved, 2);
    close(saved);
    CHECK(h == 0, "sin QApplication la carga dio una ventana");
    FILE* f = fopen(path, "r");
    char text[2048] = {0};
    if (f) {
        size_t n = fread(text, 1, sizeof text - 1, f);
        text[n] = 0;
        fclose(f);
    }
    CHECK(strstr(text, "QApplication") != NULL, "sin QApplication el mensaje no lo dice: '%s'", text);
    m->unload(); /* nothing loaded: ignored */
}

/* ---- the server ---- */

static pid_t run(char* const argv[], const char* out) {
    /* a previous run's output must not be read as this one's */
    unlink(out);
    /* The child sends both output streams to the file and becomes the program. The parent returns
       at once with its pid and has to wait for it. execv does not search PATH, so argv[0] must be
       a usable path. */
    pid_t pid = fork();
    if (pid == 0) {
        int fd = open(out, O_CREAT | O_TRUNC | O_WRONLY, 0600);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        execv(argv[0], argv);
        /* Reached only when execv fails; 127 is the shell's usual status for a command that could
           not be run. _exit skips the stdio buffers copied from the parent, which exit would write
           a second time. */
        _exit(127);
    }
    return pid;
}

/* Starts the server on a demo database in workdir; its address goes to `address`. */
static pid_t start_server(const char* appserver, const char* workdir, char* address, size_t size,
                          char* dbfile, size_t dbsize) {
    /* Works in two steps: init builds the demo database and must finish with status 0, then serve
       runs in the background until its log shows an address. Returns the pid, which the caller
       must stop and reap, or -1 after a failure already counted by CHECK. */
    char url[4096], alias[4200], log[4096], initlog[4096], files[4096];
    snprintf(dbfile, dbsize, "%s/veltra.db", workdir);
    /* SQLite keeps these side files next to the database. A journal or log left by an earlier run
       could be applied to the new file, so they go together with it. */
    const char* const leftovers[] = {"", "-wal", "-shm", "-journal"};
    for (int i = 0; i < 4; ++i) {
        char path[4200];
        snprintf(path, sizeof path, "%s%s", dbfile, leftovers[i]);
        unlink(path);
    }
    snprintf(url, sizeof url, "sqlite:%s", dbfile);
    snprintf(alias, sizeof alias, "VELTRA=%s", url);
    snprintf(log, sizeof log, "%s/server.log", workdir);
    snprintf(initlog, sizeof initlog, "%s/init.log", workdir);
    snprintf(files, sizeof files, "%s/files", workdir);

    char* init[] = {(char*)appserver, "init",           "--db", url, "--demo", "--employees", "20",
                    "--password",     (char*)kPassword, NULL};
    int status = 0;
    /* Waits for init to end, because serve opens the database that it creates. */
    waitpid(run(init, initlog), &status, 0);
    CHECK(WIFEXITED(status) && WEXITSTATUS(status) == 0, "init del servidor falló (ver %s)", initlog);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;

    /* Port 0 lets the system pick a free port, so runs do not collide; the real port is known only
       from the log. */
    char* serve[] = {(char*)appserver, "serve",       "--db",    url,   "--alias", alias,
                     "--listen",       "127.0.0.1:0", "--files", files, NULL};
    const pid_t pid = run(serve, log);
    const char* marker = " escuchando en http://";
    for (int i = 0; i < 600; ++i) { /* up to a minute on a loaded machine */
        FILE* f = fopen(log, "r");
        char line[1024];
        while (f && fgets(line, sizeof line, f)) {
            char* at = strstr(line, marker);
            /* only a whole line: the server may be halfway through writing it */
            if (at && strchr(at, '\n')) {
                snprintf(address, size, "%s", at + strlen(marker));
                address[strcspn(address, "\r\n ")] = 0;
                fclose(f);
                return pid;
            }
        }
        if (f) fclose(f);
        if (waitpid(pid, &status, WNOHANG) == pid) break;
        struct timespec pause = {0, 100 * 1000 * 1000};
        nanosleep(&pause, NULL);
    }
    CHECK(0, "el servidor no dijo su dirección (ver %s)", log);
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
    return -1;
}

/* Sessions of the program that the server holds open. */
static int open_sessions(const char* dbfile) {
    /* Reads the server's database file directly. Any failure gives -1, which matches neither the 1
       expected during a load nor the 0 expected after it, so an unreadable database cannot pass as
       having no sessions. */
    sqlite3* db = NULL;
    int count = -1;
    if (sqlite3_open_v2(dbfile, &db, SQLITE_OPEN_READONLY, NULL) == SQLITE_OK) {
        /* The server may hold a lock while it writes; the query retries for up to ten seconds
           instead of failing at once. */
        sqlite3_busy_timeout(db, 10000);
        sqlite3_stmt* st = NULL;
        /* TRIM lets a name stored with padding blanks match. */
        if (sqlite3_prepare_v2(db, "SELECT COUNT(*) FROM SV_SESIO WHERE TRIM(COD_PROG) = 'VNmVadar'", -1, &st,
                               NULL) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            count = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    /* Needed even when opening failed, as SQLite normally hands back a handle then too; closing a
       null one does nothing. */
    sqlite3_close(db);
    return count;
}

/* ---- the load with a real session ---- */

static void check_session(const struct Module* m, const char* address, const char* dbfile) {
    /* Needs the QApplication and the running server. The load's result is the window handle used
       by the checks that follow, so a zero ends the function early. */
    const VnmWindowHandle h =
        m->loadW(0, u16("DCOM"), u16("VELTRA"), u16(address), u16("SUPERVIS"), u16(kPassword),
                 u16("1DSSSSSSSSS"), u16("X Y"), u16("1.0.0;25/12/2026"));
    CHECK(h != 0, "la carga no dio la ventana de la forma");
    if (!h) return;
    vnm_test_app_process_events();
    CHECK(vnm_test_window_exists(h), "la ventana %llu no es de una forma", (unsigned long long)h);
    CHECK(vnm_test_window_visible(h), "la forma no está visible");
    CHECK(open_sessions(dbfile) == 1, "el servidor no tiene la sesión del programa (%d)",
          open_sessions(dbfile));
    check_identity(m, "durante la carga");

    /* The host's sizes are outer ones: the form's maximum comes out 18 lower and 2 narrower. A
       height of 600 gives 600 - 18 = 582, and a width of 800 gives 800 - 2 = 798. Height is the
       first argument throughout. */
    int height = 0, width = 0;
    m->altura(600);
    vnm_test_window_max_size(h, &height, &width);
    CHECK(height == 582, "CambiarAltura(600): alto máximo %d", height);
    m->tamano(600, 800);
    vnm_test_window_max_size(h, &height, &width);
    CHECK(height == 582 && width == 798, "CambiarTamano(600, 800): %d x %d", height, width);
    /* The W form takes the numbers as text: "640" gives 622 and "1024" gives 1022. */
    m->tamanoW(u16("640"), u16("1024"));
    vnm_test_window_max_size(h, &height, &width);
    CHECK(height == 622 && width == 1022, "CambiarTamanoW(640, 1024): %d x %d", height, width);
    /* One bad text rejects the pair: the width "800" is valid, yet the width stays at 1022 and not
       798. */
    m->tamanoW(u16("seiscientos"), u16("800"));
    vnm_test_window_max_size(h, &height, &width);
    CHECK(height == 622 && width == 1022, "un texto que no es número cambió el tamaño: %d x %d", height,
          width);

    /* Events are processed after the unload so that a deletion left to the event loop also happens
       before the window is looked up. */
    m->unload();
    vnm_test_app_process_events();
    CHECK(!vnm_test_window_exists(h), "la forma sigue después de descargar");
    CHECK(open_sessions(dbfile) == 0, "el servidor no supo que el programa terminó (%d)",
          open_sessions(dbfile));
    m->unload(); /* a second unload: ignored */
    /* With no form loaded there is nothing to measure; the call only has to return without harm. */
    m->tamano(600, 800);
}

/* The order matters: exports and identity first, the refusal while no QApplication exists, then
   the server, the application and the session. Exit status is 2 for bad usage and 1 for failed
   checks or a module that could not be opened. */
int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "uso: %s LIBRERIA APPSERVER CARPETA [LIBRERIA...]\n", argv[0]);
        return 2;
    }
    /* Taken before the QApplication is created, because Qt may remove the options it recognises
       from argc and argv. */
    const char* library = argv[1];
    const char* appserver = argv[2];
    const char* workdir = argv[3];
    mkdir(workdir, 0700);
    /* Argument 1 is the library under test and those from 4 on are the extra ones; 2 and 3 are the
       server and the work folder. */
    for (int i = 1; i < argc; ++i)
        if (i == 1 || i > 3) check_surface(argv[i]);

    struct Module m;
    if (!open_module(library, &m)) return 1;
    check_identity(&m, "antes de la carga");
    check_refusal_without_application(&m, workdir);

    char address[256] = {0}, dbfile[4096] = {0};
    const pid_t server = start_server(appserver, workdir, address, sizeof address, dbfile, sizeof dbfile);
    if (server > 0) {
        /* QApplication keeps a reference to argc, so it must outlive the application; main's own
           argc does, as the application is deleted before main returns. */
        vnm_test_app_create(&argc, argv);
        check_session(&m, address, dbfile);
        check_identity(&m, "después de descargar");
        /* Stopped only after the unload has been checked, since the module ends its session on
           this server; the wait then reaps the process. */
        kill(server, SIGTERM);
        int status = 0;
        waitpid(server, &status, 0);
    }
    dlclose(m.handle);
    vnm_test_app_destroy();
    if (failures)
        fprintf(stderr, "%d comprobaciones fallaron\n", failures);
    else
        printf("módulo: todas las comprobaciones pasaron\n");
    return failures ? 1 : 0;
}
