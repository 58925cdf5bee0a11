// The one road to the operating system's log service. Every call the logging
// module makes to openlog, syslog, closelog and setlogmask goes through the
// table installed here, so that tests can record what would have been sent.
#pragma once

// The four system-log operations. `send` delivers one finished text at a
// priority (the real form passes it to syslog with the format "%s").
struct syslogSeam {
    void (*open)(const char *ident, int option, int facility);
    void (*send)(int priority, const char *text);
    void (*close)(void);
    int (*setmask)(int mask);
};

// Installs a table of operations; null (or a table with a null entry, for
// that entry) restores the real calls. The table is copied.
void vq_setSyslogSeam_(const syslogSeam *ops);

// The operations through the installed table. The ident given to
// vqsl_openlog must stay valid while the connection is open, as with
// openlog(3).
void vqsl_openlog(const char *ident, int option, int facility);
void vqsl_syslog(int priority, const char *text);
void vqsl_closelog(void);
int vqsl_setlogmask(int mask);
