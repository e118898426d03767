// tq5_listing: loads TQ5 object files into one segmented memory, disassembles
// the arithmetic and logic words and prints the listing.
#include <errno.h>
#include <getopt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tq5_disassembler.h"
#include "tq5_hash.h"
#include "tq5_loader.h"

namespace {

const char kProgram[] = "tq5_listing";
const long kAddressSpace = 65536;
// Chosen by measurement: at 4096 segments of 16 words a full memory loads
// with short walks, and the bucket array takes 32 KB.
const long kDefaultSegments = 4096;

enum Status { kSuccess = 0, kFailure = 1, kUsage = 2 };

struct Options {
  const char *output = NULL;  // null: standard output
  long segments = kDefaultSegments;
  long segment = -1;      // -1: the whole table
  char **objects = NULL;  // the OBJECT arguments
  int object_count = 0;
};

void print_help() {
  printf(
      "Usage: %s [-o FILE] [--segments N] [--segment K] OBJECT...\n"
      "Load TQ5 object files into one memory and print its listing: every word at\n"
      "its address, the symbol that labels it, and assembly text for the arithmetic\n"
      "and logic instructions up to the first word of another kind.\n"
      "\n"
      "The OBJECT files are loaded in the order given: a later word replaces an\n"
      "earlier one at the same address and keeps its label, and a symbol may label\n"
      "a word that an earlier file loaded.\n"
      "\n"
      "Options:\n"
      "  -o, --output FILE  write the listing to FILE instead of standard output;\n"
      "                     FILE is written only when every OBJECT loaded\n"
      "      --segments N   split the 65536 addresses into N equal segments, each\n"
      "                     kept as one list; N is a power of two from 1 to 65536\n"
      "                     (default %ld). The listing is the same for every N.\n"
      "      --segment K    print only segment K (0 <= K < N), without the header\n"
      "                     line; an empty segment prints \"The head is NULL.\"\n"
      "  -h, --help         show this help and exit\n"
      "\n"
      "Exit status:\n"
      "  0  the listing was written\n"
      "  1  an OBJECT could not be opened or loaded, FILE could not be written,\n"
      "     or memory ran out\n"
      "  2  usage error\n",
      kProgram, kDefaultSegments);
}

Status usage_error() {
  fprintf(stderr, "Try '%s --help' for more information.\n", kProgram);
  return kUsage;
}

// Reports "program: [file: ]reason[: detail]" on standard error.
Status failure(const char *file, const char *reason, const char *detail) {
  fprintf(stderr, "%s: ", kProgram);
  if (file != NULL) fprintf(stderr, "%s: ", file);
  fputs(reason, stderr);
  if (detail != NULL) fprintf(stderr, ": %s", detail);
  fputc('\n', stderr);
  return kFailure;
}

// A whole decimal number from 0 to `most`, with nothing before or after it.
bool parse_number(const char *text, long most, long *number) {
  if (text[0] < '0' || text[0] > '9') return false;
  errno = 0;
  char *end;
  unsigned long value = strtoul(text, &end, 10);
  if (*end != '\0' || errno != 0 || value > static_cast<unsigned long>(most)) return false;
  *number = static_cast<long>(value);
  return true;
}

// Segment k holds the addresses k * (65536 / N) up to the next segment's
// first, so the buckets list memory in ascending address order.
int segment_of(void *table, void *address) {
  uint32_t segments = static_cast<uint32_t>(static_cast<tq5_memory_segmented *>(table)->num_of_buckets);
  return static_cast<int>((*static_cast<uint16_t *>(address) * segments) >> 16);
}

// Reads the command line into `options`; returns kSuccess to go on, or the
// status to exit with (after --help, or for a usage error, already reported).
Status parse_options(int argc, char **argv, Options *options, bool *help) {
  enum { kSegments = 256, kSegment };
  static const struct option kLong[] = {{"output", required_argument, NULL, 'o'},
                                        {"segments", required_argument, NULL, kSegments},
                                        {"segment", required_argument, NULL, kSegment},
                                        {"help", no_argument, NULL, 'h'},
                                        {NULL, 0, NULL, 0}};
  opterr = 0;
  int option;
  while ((option = getopt_long(argc, argv, ":o:h", kLong, NULL)) != -1) {
    switch (option) {
      case 'o':
        options->output = optarg;
        break;
      case kSegments:
        if (!parse_number(optarg, kAddressSpace, &options->segments) || options->segments == 0 ||
            (options->segments & (options->segments - 1)) != 0) {
          fprintf(stderr, "%s: --segments takes a power of two from 1 to 65536, not '%s'\n", kProgram,
                  optarg);
          return usage_error();
        }
        break;
      case kSegment:
        if (!parse_number(optarg, kAddressSpace - 1, &options->segment)) {
          fprintf(stderr, "%s: --segment takes a segment number, not '%s'\n", kProgram, optarg);
          return usage_error();
        }
        break;
      case 'h':
        *help = true;
        return kSuccess;
      case ':':
        fprintf(stderr, "%s: option '%s' needs a value\n", kProgram, argv[optind - 1]);
        return usage_error();
      default:
        fprintf(stderr, "%s: unknown option '%s'\n", kProgram, argv[optind - 1]);
        return usage_error();
    }
  }
  if (options->segment >= options->segments) {
    fprintf(stderr, "%s: --segment %ld is not below the %ld segments\n", kProgram, options->segment,
            options->segments);
    return usage_error();
  }
  options->objects = argv + optind;
  options->object_count = argc - optind;
  if (options->object_count == 0) {
    fprintf(stderr, "%s: no OBJECT given\n", kProgram);
    return usage_error();
  }
  return kSuccess;
}

// Loads one object file; on failure reports why and returns kFailure.
Status load(const char *path, tq5_memory_segmented *memory) {
  FILE *file = open_file(path);
  if (file == NULL) return failure(path, "cannot open", strerror(errno));
  errno = 0;
  if (parse_file(file, memory) == 0) {
    // A word the table could not store is left out silently by the loader.
    return errno == ENOMEM ? failure(path, "out of memory", NULL) : kSuccess;
  }
  int reason = errno;
  bool read_error = ferror(file) != 0;
  fclose(file);
  if (read_error) return failure(path, "cannot read", strerror(reason));
  if (reason == ENOMEM) return failure(path, "out of memory", NULL);
  return failure(path, "a symbol names an address that no code or data section filled", NULL);
}

// Writes the listing, or one segment of it, and reports a write that failed.
Status write_listing(const Options &options, tq5_memory_segmented *memory) {
  const char *name = options.output != NULL ? options.output : "standard output";
  FILE *output = options.output != NULL ? fopen(options.output, "w") : stdout;
  if (output == NULL) return failure(name, "cannot write", strerror(errno));
  if (options.segment >= 0)
    print_bucket(memory, static_cast<int>(options.segment), output);
  else
    print_table(memory, output);
  bool failed = fflush(output) != 0 || ferror(output) != 0;
  int reason = errno;
  if (output != stdout && fclose(output) != 0 && !failed) {
    failed = true;
    reason = errno;
  }
  return failed ? failure(name, "cannot write", strerror(reason)) : kSuccess;
}

Status run(const Options &options) {
  tq5_memory_segmented *memory = create_hash_table(static_cast<int>(options.segments), segment_of);
  if (memory == NULL) return failure(NULL, "out of memory", NULL);
  Status status = kSuccess;
  for (int i = 0; i < options.object_count && status == kSuccess; ++i)
    status = load(options.objects[i], memory);
  if (status == kSuccess && reverse_assemble(memory) != 0) status = failure(NULL, "out of memory", NULL);
  if (status == kSuccess) status = write_listing(options, memory);
  delete_table(memory);
  return status;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  bool help = false;
  Status status = parse_options(argc, argv, &options, &help);
  if (status != kSuccess) return status;
  if (help) {
    print_help();
    return fflush(stdout) == 0 ? kSuccess : kFailure;
  }
  return run(options);
}
