// Demonstration of the row list: a fixed sequence of inserts, updates and
// removals, with a dump of the list after each stage, first on standard
// output and then in part1.txt.
#include <stdio.h>

#include "tq5_memory.h"

// Dumps every row of the list in node form, or "The head is NULL." when it is empty.
static void print_node_dump(row_of_memory *head, FILE *output_file) {
  if (head == NULL) {
    fputs("The head is NULL.", output_file);
    return;
  }
  fputs("List of Nodes in Ddynamic Memory\n", output_file);
  int number = 0;
  for (row_of_memory *row = head; row != NULL; row = row->next, ++number) {
    fprintf(output_file, "Node #%d", number);
    fprintf(output_file, ": address = 0x%04x", row->address);
    fprintf(output_file, ", contents = 0x%X", row->contents);
    fputs(", label = nil", output_file);
    fputs(", assembly = nil\n", output_file);
  }
}

static const char kMessageMain[] = "final version exactly following what indicated by the main: \n";
static const char kMessageLeak[] = "final version if we want leak to be zero: \n";

// One stage of the demonstration; results of the list operations are ignored.
struct step {
  enum { add, remove, dump, message } kind;
  uint16_t address;
  uint16_t contents;
  const char *text;
};

// clang-format off
static const step kOnStandardOutput[] = {
    {step::add, 0x0000, 0x1234, NULL}, {step::add, 0x0001, 0x5678, NULL}, {step::add, 0x0066, 0x5078, NULL},
    {step::dump, 0, 0, NULL},
    {step::add, 0x0003, 0x9ABC, NULL}, {step::add, 0x0002, 0xDEF0, NULL},
    {step::dump, 0, 0, NULL},
    {step::add, 0x0066, 0x6666, NULL}, {step::remove, 0x0002, 0, NULL},
    {step::dump, 0, 0, NULL},
    {step::message, 0, 0, kMessageMain},
    {step::remove, 0x0000, 0, NULL}, {step::remove, 0x0066, 0, NULL},
    {step::dump, 0, 0, NULL},
    {step::message, 0, 0, kMessageLeak},
    {step::remove, 0x0001, 0, NULL}, {step::remove, 0x0003, 0, NULL},
    {step::dump, 0, 0, NULL},
};

static const step kInFile[] = {
    {step::add, 0x0000, 0x1234, NULL}, {step::add, 0x0001, 0x5678, NULL},
    {step::dump, 0, 0, NULL},
    {step::add, 0x0003, 0x9ABC, NULL}, {step::add, 0x0002, 0xDEF0, NULL},
    {step::dump, 0, 0, NULL},
    {step::remove, 0x0002, 0, NULL},
    {step::dump, 0, 0, NULL},
    {step::message, 0, 0, kMessageMain},
    {step::remove, 0x0000, 0, NULL},
    {step::dump, 0, 0, NULL},
    {step::message, 0, 0, kMessageLeak},
    {step::remove, 0x0001, 0, NULL}, {step::remove, 0x0003, 0, NULL},
    {step::dump, 0, 0, NULL},
};
// clang-format on

// Runs `count` steps on the list, writing dumps and messages to `output_file`.
static void run_steps(const step *steps, size_t count, row_of_memory **head, FILE *output_file) {
  for (const step *s = steps; s < steps + count; ++s) {
    switch (s->kind) {
      case step::add:
        add_to_list(head, s->address, s->contents);
        break;
      case step::remove:
        delete_from_list(head, s->address);
        break;
      case step::dump:
        print_node_dump(*head, output_file);
        break;
      case step::message:
        fputs(s->text, output_file);
        break;
    }
  }
}

int main(void) {
  FILE *file = fopen("part1.txt", "w");
  if (file == NULL) {
    fputs("Error: nothing!", stdout);
    return -2;
  }
  row_of_memory *head = NULL;
  run_steps(kOnStandardOutput, sizeof kOnStandardOutput / sizeof *kOnStandardOutput, &head, stdout);
  run_steps(kInFile, sizeof kInFile / sizeof *kInFile, &head, file);
  fclose(file);
  return 0;
}
