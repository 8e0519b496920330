// hcl-check reads a file of HCL native syntax with HashiCorp's own parser and prints what it
// found as one JSON document: every block with its labels, the constant value of each of its
// attributes (as text), and every reference an expression makes. Parse errors go to standard
// error with exit code 1.
package main

import (
	"encoding/json"
	"fmt"
	"os"

	"github.com/hashicorp/hcl/v2"
	"github.com/hashicorp/hcl/v2/hclsyntax"
	"github.com/zclconf/go-cty/cty"
)

type reference struct {
	Root string `json:"root"`
	Name string `json:"name"`
}

type block struct {
	Type       string            `json:"type"`
	Labels     []string          `json:"labels"`
	Attributes map[string]string `json:"attributes"`
	Blocks     []block           `json:"blocks"`
}

type result struct {
	Blocks     []block     `json:"blocks"`
	References []reference `json:"references"`
}

// Records the value of an expression that needs no variables as text under `name`; the members
// of an object value under "name.member". Values of other types are left out.
func constants(name string, value cty.Value, out map[string]string) {
	if !value.IsKnown() || value.IsNull() {
		return
	}
	switch {
	case value.Type() == cty.String:
		out[name] = value.AsString()
	case value.Type() == cty.Bool:
		out[name] = fmt.Sprint(value.True())
	case value.Type() == cty.Number:
		out[name] = value.AsBigFloat().Text('f', -1)
	case value.Type().IsObjectType() || value.Type().IsMapType():
		for key, member := range value.AsValueMap() {
			constants(name+"."+key, member, out)
		}
	}
}

func references(expr hcl.Expression, out *[]reference) {
	for _, traversal := range expr.Variables() {
		ref := reference{Root: traversal.RootName()}
		if len(traversal) > 1 {
			if attr, ok := traversal[1].(hcl.TraverseAttr); ok {
				ref.Name = attr.Name
			}
		}
		*out = append(*out, ref)
	}
}

func walk(body *hclsyntax.Body, refs *[]reference) []block {
	blocks := []block{}
	for _, b := range body.Blocks {
		out := block{Type: b.Type, Labels: b.Labels, Attributes: map[string]string{}}
		if out.Labels == nil {
			out.Labels = []string{}
		}
		for name, attr := range b.Body.Attributes {
			if len(attr.Expr.Variables()) == 0 {
				if value, diags := attr.Expr.Value(nil); !diags.HasErrors() {
					constants(name, value, out.Attributes)
				}
			}
			references(attr.Expr, refs)
		}
		out.Blocks = walk(b.Body, refs)
		blocks = append(blocks, out)
	}
	return blocks
}

func main() {
	if len(os.Args) != 2 {
		fmt.Fprintln(os.Stderr, "usage: hcl-check FILE")
		os.Exit(2)
	}
	source, err := os.ReadFile(os.Args[1])
	if err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(2)
	}
	file, diags := hclsyntax.ParseConfig(source, os.Args[1], hcl.InitialPos)
	if diags.HasErrors() {
		for _, diag := range diags {
			fmt.Fprintln(os.Stderr, diag.Error())
		}
		os.Exit(1)
	}
	body := file.Body.(*hclsyntax.Body)
	res := result{References: []reference{}}
	for _, attr := range body.Attributes {
		references(attr.Expr, &res.References)
	}
	res.Blocks = walk(body, &res.References)
	encoded, _ := json.Marshal(res)
	fmt.Println(string(encoded))
}
