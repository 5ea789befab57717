// Benchmark tool: the time from exec to a program's first painted frame.
//
//   ovd-first-paint [--settle MS] [--settled MS] [--keys KEYS] -- program [args…]
//
// Starts the program, watches every top-level window it maps on the X
// display (XDamage), and takes the first frame in which a mapped window
// shows at least three distinct colours (a uniform background alone does not
// count) as the first painted frame. Prints one JSON line:
//   {"first_paint_ms":…, "pss_kb":…, "rss_kb":…}
// where the memory figures cover the whole process tree, measured `settle`
// milliseconds after the first frame (after sending KEYS with xdotool, when
// given). With --settled, the memory is measured once more that many
// milliseconds after the first frame (a figure for after the start's work
// and the clean-up that follows it), printed as "settled_pss_kb" and
// "settled_rss_kb". Then ends the program. Meant for a bare Xvfb display
// without a window manager, where top-level windows are children of the root
// window.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<pid_t> children_of(pid_t pid) {
  std::vector<pid_t> out;
  std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  pid_t c;
  while (in >> c) out.push_back(c);
  return out;
}

void tree(pid_t pid, std::vector<pid_t>& out) {
  out.push_back(pid);
  for (pid_t c : children_of(pid)) tree(c, out);
}

// Sums Pss and Rss (kB) of the process tree from smaps_rollup.
std::pair<long, long> memory_kb(pid_t root) {
  std::vector<pid_t> pids;
  tree(root, pids);
  long pss = 0, rss = 0;
  for (pid_t p : pids) {
    std::ifstream in("/proc/" + std::to_string(p) + "/smaps_rollup");
    std::string key;
    long value;
    std::string unit;
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream ls(line);
      ls >> key >> value >> unit;
      if (key == "Pss:") pss += value;
      if (key == "Rss:") rss += value;
    }
  }
  return {pss, rss};
}

bool painted(Display* d, Window w) {
  XWindowAttributes a;
  if (!XGetWindowAttributes(d, w, &a) || a.map_state != IsViewable || a.width < 8 || a.height < 8) return false;
  XImage* img = XGetImage(d, w, 0, 0, a.width, a.height, AllPlanes, ZPixmap);
  if (!img) return false;
  std::set<unsigned long> colours;
  for (int y = 0; y < a.height && colours.size() < 3; y += 2)
    for (int x = 0; x < a.width && colours.size() < 3; x += 2) colours.insert(XGetPixel(img, x, y));
  XDestroyImage(img);
  return colours.size() >= 3;
}

}  // namespace

int main(int argc, char** argv) {
  int settle_ms = 3000;
  int settled_ms = -1;
  std::string keys;
  int i = 1;
  for (; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--settle") && i + 1 < argc) settle_ms = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--settled") && i + 1 < argc) settled_ms = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--keys") && i + 1 < argc) keys = argv[++i];
    else if (!std::strcmp(argv[i], "--")) {
      ++i;
      break;
    }
  }
  if (i >= argc) {
    std::fprintf(stderr, "usage: ovd-first-paint [--settle MS] [--settled MS] [--keys KEYS] -- program [args…]\n");
    return 2;
  }
  Display* d = XOpenDisplay(nullptr);
  if (!d) {
    std::fprintf(stderr, "ovd-first-paint: no display\n");
    return 2;
  }
  int damage_event, damage_error;
  if (!XDamageQueryExtension(d, &damage_event, &damage_error)) {
    std::fprintf(stderr, "ovd-first-paint: no XDamage\n");
    return 2;
  }
  Window root = DefaultRootWindow(d);
  XSelectInput(d, root, SubstructureNotifyMask);
  XSync(d, False);

  const auto start = Clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[i], argv + i);
    _exit(127);
  }

  double first_paint_ms = -1;
  Clock::time_point first_paint;
  const auto deadline = start + std::chrono::seconds(30);
  while (first_paint_ms < 0 && Clock::now() < deadline) {
    while (XPending(d)) {
      XEvent e;
      XNextEvent(d, &e);
      Window w = 0;
      if (e.type == MapNotify) {
        w = e.xmap.window;
        XDamageCreate(d, w, XDamageReportNonEmpty);
      } else if (e.type == damage_event + XDamageNotify) {
        auto* de = reinterpret_cast<XDamageNotifyEvent*>(&e);
        w = de->drawable;
        XDamageSubtract(d, de->damage, None, None);
      }
      if (w && painted(d, w)) {
        first_paint = Clock::now();
        first_paint_ms = std::chrono::duration<double, std::milli>(first_paint - start).count();
        break;
      }
    }
    if (first_paint_ms < 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) break;
  }

  long pss = -1, rss = -1, settled_pss = -1, settled_rss = -1;
  if (first_paint_ms >= 0) {
    if (!keys.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms / 2));
      std::string cmd = "xdotool key " + keys;
      if (std::system(cmd.c_str()) != 0) std::fprintf(stderr, "ovd-first-paint: xdotool failed\n");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(settle_ms));
    std::tie(pss, rss) = memory_kb(pid);
    if (settled_ms >= 0) {
      std::this_thread::sleep_until(first_paint + std::chrono::milliseconds(settled_ms));
      std::tie(settled_pss, settled_rss) = memory_kb(pid);
    }
  }
  std::vector<pid_t> pids;
  tree(pid, pids);
  for (auto it = pids.rbegin(); it != pids.rend(); ++it) kill(*it, SIGTERM);
  waitpid(pid, nullptr, 0);
  XCloseDisplay(d);
  std::string settled;
  if (settled_ms >= 0)
    settled =
        ",\"settled_pss_kb\":" + std::to_string(settled_pss) + ",\"settled_rss_kb\":" + std::to_string(settled_rss);
  std::printf("{\"first_paint_ms\":%.1f,\"pss_kb\":%ld,\"rss_kb\":%ld%s}\n", first_paint_ms, pss, rss, settled.c_str());
  return first_paint_ms >= 0 ? 0 : 1;
}
