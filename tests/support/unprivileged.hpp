// Running part of a test as an unprivileged user, so that permission checks are really made:
// as the user "nobody" when the tests run as root, as the current user otherwise.
#pragma once

#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace test {

struct Unprivileged {
  bool available = false;
  std::string reason;     // why not, when not available
  bool switches = false;  // the body runs under other ids than the test's
  uid_t uid = 0;
  gid_t gid = 0;
};

inline Unprivileged unprivileged_user() {
  Unprivileged user;
  if (::geteuid() != 0) {
    user.available = true;
    user.uid = ::geteuid();
    user.gid = ::getegid();
    return user;
  }
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) {
    user.reason = "running as root and there is no user nobody to run as";
    return user;
  }
  user.available = true;
  user.switches = true;
  user.uid = nobody->pw_uid;
  user.gid = nobody->pw_gid;
  return user;
}

// Runs body in a child process under the user's ids and answers its result (0 to 255), or -1
// when the child could not switch or did not end normally.
inline int run_as(const Unprivileged& user, const std::function<int()>& body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (user.switches &&
        (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
         ::setresuid(user.uid, user.uid, user.uid) != 0)) {
      ::_exit(254);
    }
    ::_exit(body() & 0xFF);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status) == 254 ? -1 : WEXITSTATUS(status);
}

}  // namespace test
