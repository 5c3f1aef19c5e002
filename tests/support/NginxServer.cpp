/*
 * Runs nginx as a child process for a test. Start picks a port, writes a configuration into the
 * object's folder, forks, and then tries the port until a connection succeeds; Stop ends the child
 * and reaps it. m_pid links the two: above zero it names a child not yet reaped, and it goes back
 * to -1 once the child has been collected, so a second Stop does nothing.
 */
#include "support/NginxServer.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "support/ShellCommands.h"
#include "support/WholeFiles.h"

namespace {

const char* const kEchoModule = "/usr/lib/nginx/modules/ngx_http_echo_module.so";

// A port on 127.0.0.1 the kernel picks, released again for nginx.
unsigned short FreePort()
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof a;
    unsigned short port = 0;
    // sin_port is still 0 in the bind, which asks the kernel for a free port; getsockname then
    // tells which. A result of 0 means none was got.
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0
        && getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) == 0)
        port = ntohs(a.sin_port);
    if (fd >= 0)
        close(fd);
    return port;
}

bool Accepts(unsigned short port)
{
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    bool ok = fd >= 0 && connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    if (fd >= 0)
        close(fd);
    return ok;
}

}

NginxServer::NginxServer() = default;

NginxServer::~NginxServer()
{
    Stop();
}

bool NginxServer::Available()
{
    return HaveTool("nginx") || access("/usr/sbin/nginx", X_OK) == 0;
}

std::string NginxServer::ErrorLog() const
{
    return ReadFileText(m_folder.Path("error.log"));
}

bool NginxServer::Start(const std::string& locations)
{
    m_port = FreePort();
    if (m_port == 0)
        return false;
    std::string dir = m_folder.Path();
    m_folder.MakeFolder("www");
    m_folder.MakeFolder("tmp");
    std::string config;
    // nginx accepts load_module only ahead of the events and http blocks.
    if (access(kEchoModule, R_OK) == 0)
        config += std::string("load_module ") + kEchoModule + ";\n";
    // Without daemon and master processes the forked child is the server itself, so signals sent
    // to m_pid reach it directly.
    config += "daemon off;\nmaster_process off;\nworker_processes 1;\npid " + dir + "/nginx.pid;\nerror_log " + dir
        + "/error.log;\nevents { worker_connections 64; }\nhttp {\n  access_log off;\n"
        + "  client_body_temp_path " + dir + "/tmp/body;\n  proxy_temp_path " + dir + "/tmp/proxy;\n"
        + "  fastcgi_temp_path " + dir + "/tmp/fastcgi;\n  uwsgi_temp_path " + dir + "/tmp/uwsgi;\n"
        + "  scgi_temp_path " + dir + "/tmp/scgi;\n"
        + "  types { text/html html; application/octet-stream bin; }\n  server {\n    listen 127.0.0.1:"
        + std::to_string(m_port) + ";\n    root " + dir + "/www;\n" + locations + "  }\n}\n";
    if (!WriteFileText(dir + "/nginx.conf", config))
        return false;
    std::string errorLog = dir + "/error.log";
    std::string conf = dir + "/nginx.conf";
    std::string prefix = dir + "/";
    m_pid = fork();
    if (m_pid == 0) {
        // These calls come back only on failure: first the PATH is searched, then the usual place
        // is tried, and 127 ends the child.
        execlp("nginx", "nginx", "-e", errorLog.c_str(), "-p", prefix.c_str(), "-c", conf.c_str(), static_cast<char*>(nullptr));
        execl("/usr/sbin/nginx", "nginx", "-e", errorLog.c_str(), "-p", prefix.c_str(), "-c", conf.c_str(),
            static_cast<char*>(nullptr));
        _exit(127);
    }
    if (m_pid < 0)
        return false;
    // 250 tries 20 ms apart give about 5 s; a child that has already exited ends the wait early.
    for (int i = 0; i < 250; ++i) {
        if (Accepts(m_port))
            return true;
        int status = 0;
        if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    fprintf(stderr, "nginx did not start:\n%s\n", ErrorLog().c_str());
    Stop();
    return false;
}

void NginxServer::Stop()
{
    // kill with 0 or -1 would signal a whole process group or every process it may reach.
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 250 && waitpid(m_pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // If the loop already reaped the child, this call gives -1, not 0, and the kill is skipped.
    if (waitpid(m_pid, &status, WNOHANG) == 0) {
        kill(m_pid, SIGKILL);
        waitpid(m_pid, &status, 0);
    }
    m_pid = -1;
}
