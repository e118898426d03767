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

int main(void) {
  FILE *file = fopen("part1.txt", "w");
  if (file == NULL) {
    fputs("Error: nothing!", stdout);
    return -2;
  }
  row_of_memory *head = NULL;

  add_to_list(&head, 0x0000, 0x1234);
  add_to_list(&head, 0x0001, 0x5678);
  add_to_list(&head, 0x0066, 0x5078);
  print_node_dump(head, stdout);
  add_to_list(&head, 0x0003, 0x9ABC);
  add_to_list(&head, 0x0002, 0xDEF0);
  print_node_dump(head, stdout);
  add_to_list(&head, 0x0066, 0x6666);
  delete_from_list(&head, 0x0002);
  print_node_dump(head, stdout);
  fputs(kMessageMain, stdout);
  delete_from_list(&head, 0x0000);
  delete_from_list(&head, 0x0066);
  print_node_dump(head, stdout);
  fputs(kMessageLeak, stdout);
  delete_from_list(&head, 0x0001);
  delete_from_list(&head, 0x0003);
  print_node_dump(head, stdout);

  add_to_list(&head, 0x0000, 0x1234);
  add_to_list(&head, 0x0001, 0x5678);
  print_node_dump(head, file);
  add_to_list(&head, 0x0003, 0x9ABC);
  add_to_list(&head, 0x0002, 0xDEF0);
  print_node_dump(head, file);
  delete_from_list(&head, 0x0002);
  print_node_dump(head, file);
  fputs(kMessageMain, file);
  delete_from_list(&head, 0x0000);
  print_node_dump(head, file);
  fputs(kMessageLeak, file);
  delete_from_list(&head, 0x0001);
  delete_from_list(&head, 0x0003);
  print_node_dump(head, file);

  fclose(file);
  return 0;
}
