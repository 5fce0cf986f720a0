#pragma once

#include <stop_token>
#include <string>

#include <tavix/os/files.h>

namespace tavix::vm {

// What guest/build-image.sh makes.
struct Image {
  os::Path disk;
  os::Path kernel;
  os::Path initrd;
  // No two builds are alike, and a VM's disk is garbage over any build but its own.
  std::string build_id;
};

Result<Image> find_image(const os::Path& image_folder, const std::string& name);

// Builds default_vm_image() unless it is there, or waits for the thread or program that is building it.
Result<> ensure_default_image(const os::Path& image_folder, const std::stop_token& stop);

// Names the Debian package to install when the program is missing.
Result<> require_program(std::string_view program, std::string_view package);

}  // namespace tavix::vm
