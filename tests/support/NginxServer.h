#pragma once

#include <string>
#include <sys/types.h>

#include "support/TempFolder.h"

// Debian's nginx (nginx-light, with its echo module) as an independent HTTP
// server on 127.0.0.1: a private configuration, root, logs and temporary
// folders in a TempFolder, one process in the foreground, ended with SIGTERM
// when the object goes. Start answers false (printing error.log) when nginx
// is missing or does not accept connections within 5 s.
class NginxServer {
public:
    NginxServer();
    ~NginxServer();
    NginxServer(const NginxServer&) = delete;
    NginxServer& operator=(const NginxServer&) = delete;

    static bool Available();

    // `locations` is inserted into the server block as it stands.
    bool Start(const std::string& locations = "");
    void Stop();

    unsigned short Port() const { return m_port; }
    // Files served from "/" live here.
    std::string Root() const { return m_folder.Path("www"); }
    std::string ErrorLog() const;

private:
    TempFolder m_folder;
    pid_t m_pid { -1 };
    unsigned short m_port { 0 };
};
