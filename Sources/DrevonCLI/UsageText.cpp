/*
 * Holds the command-line help as one fixed block of text and hands out a view of it. Nothing here
 * is built from the commands' own parsing, so a changed option or default has to be edited here as
 * well: the scan modes, for one, are listed again in the scan command's usage line, and the 32
 * shown for verify-capacity repeats the fallback that command passes for --mb.
 */
#include "DrevonCLI/UsageText.hpp"

namespace drevon::cli {

std::string_view usageText() {
    // The view points into a string literal, which lives as long as the program, so callers may
    // keep it without copying. As a raw string it keeps quotes, backslashes and column spacing
    // exactly as typed, and ends only at the closing parenthesis followed by the usage delimiter
    // and a quote. The text starts right after the opening parenthesis, so no blank line comes
    // first; the break before the closing delimiter ends the last line.
    return R"usage(Drevon CLI — Free Pro Disk Failure Detection, S.M.A.R.T., Kernel I/O & Bad-Sector Scanner

USAGE:
  drevon status [diskID] [--json]                         Inspect drives, S.M.A.R.T., kernel I/O, volumes & USB bridge
  drevon triage [diskID] [--json]                         4-Pillar Root-Cause Fault Isolation (Media vs Cable/Power vs Thermal vs File System)
  drevon panics [--days 30] [--json]                      Scan kernel crash records (pstore, kdump) for NVMe/file-system/USB storage kernel panics
  drevon selftest [diskID] [--extended]                   Run multi-stage Short or Extended diagnostic self-test
  drevon scan <path|diskID> [--mode quick|deep|full|reverse|butterfly|random|files] [--start 0] [--end 100] [--csv-out f.csv] [--mapfile-out f.map]
  drevon verify <diskID|mountPath>                                Read-only filesystem First-Aid check
  drevon consistency <path> [--mb 64]                             Bit-rot check: reads files twice, bypassing the page cache, and compares SHA-256; writes nothing
  drevon seek-test <path>                                         Zero-write 4K/64K/256K/1M random access & seek profiler
  drevon cache-cliff <folder-or-mount> [--mb 512]                 Sustained uncached-write SLC cache saturation & thermal cliff test
  drevon verify-capacity <folder-or-mount> [--mb 32]      Non-destructive Fake-Capacity / Bit-Rot verifier
  drevon check [--strict] [--json]                        Scriptable fleet health gate (exit 0=OK, 1=WARN, 2=CRIT)
  drevon label <diskID> [--name "Label"] [--location ...] [--note ...] | --clear   Show, assign or clear a drive's persistent serial-linked label & notes
  drevon blockers <diskID|mountPath> [--json]             Show processes locking a volume & blocking Safe Eject
  drevon writers [--top 12] [--json]                      Show top running processes consuming SSD TBW writes
  drevon audit [--hours 2] [--out report.html|json|md] [--json]   Run Storage Health Audit (Grade A+–F)
  drevon baseline [--reset diskID|all]                            Inspect or acknowledge per-drive degradation baselines
  drevon kernel-errors [--hours 24]                       Scan kernel logs for disk I/O errors
  drevon report --out <file.html|file.json>               Generate HTML/JSON RMA audit report
  drevon --version                                        Show version
)usage";
}

}  // namespace drevon::cli
