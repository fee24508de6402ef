# Homebrew formula for Quelt Desktop Control, built from the release tarball.
#
# It cannot be run here: the project is built and tested on Linux, where neither Homebrew on
# macOS nor `brew audit` is available. It was written against Homebrew's Formula Cookbook and
# checked by reading only; run `brew audit --strict --formula quelt-desktop-control`,
# `brew install --build-from-source` and `brew test` on a Mac before publishing it in a tap.
#
# At each release, set `url` to the tarball of the release tag and `sha256` to its checksum
# (docs/macos.md, "Homebrew"). The install is the project's own: `cmake --install` puts the
# helper's application bundle QueltDesktopControl.app under the prefix with
# bin/quelt-desktop-control linking into it, and quelt-desktop-sim, the schema, the documents
# and the example desktop beside it.
class QueltDesktopControl < Formula
  desc "Helper that lets agents observe and drive the macOS desktop over JSON lines"
  homepage "https://quelt-desktop-control.invalid/"
  url "https://quelt-desktop-control.invalid/releases/quelt-desktop-control-0.2.8.tar.gz"
  sha256 "0000000000000000000000000000000000000000000000000000000000000000"

  depends_on "cmake" => :build
  depends_on "nlohmann-json" => :build
  depends_on "pkgconf" => :build
  depends_on "icu4c@77"
  depends_on "isa-l"
  depends_on "libpng"
  depends_on :macos

  uses_from_macos "zlib"

  def install
    args = %w[
      -DQUELT_TESTS=OFF
      -DQUELT_BENCHMARKS=OFF
    ]
    system "cmake", "-S", ".", "-B", "build", *args, *std_cmake_args
    system "cmake", "--build", "build"
    system "cmake", "--install", "build"
  end

  test do
    assert_equal "quelt-desktop-sim #{version}\n", shell_output("#{bin}/quelt-desktop-sim --version")
    assert_predicate prefix/"QueltDesktopControl.app", :directory?
    assert_predicate bin/"quelt-desktop-control", :symlink?

    session = (pkgshare/"examples/session.jsonl").read
    output = pipe_output("#{bin}/quelt-desktop-sim #{pkgshare}/examples/desktop.json", session, 0)
    assert_equal session.lines.count, output.lines.count
    assert_match '"state":"applied"', output

    # The helper answers without any permission granted; readiness never prompts.
    readiness = pipe_output("#{bin}/quelt-desktop-control", %({"id":"1","method":"readiness"}\n), 0)
    assert_match '"adapterVersion":"0.2.8"', readiness
    # Started through the link in bin, the helper still names the bundle it runs from.
    assert_match '"bundleIdentifier":"com.quelt.desktop-control"', readiness
  end
end
